// A one-line field for a password whose characters never leave this object.
#include "SecretLineEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr QChar Bullet(0x2022);

// explicit_bzero: a compiler may drop a plain fill of memory that is freed right after.
void overwrite(QString& text) {
    if (!text.isEmpty() && !text.isDetached())
        text = QString();  // shared: the other holder keeps its characters, ours are not ours
    else
        explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

// Characters typed as text: not a shortcut, not a control character.
bool typesText(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (event.text().isEmpty() || modifiers.testFlag(Qt::ControlModifier) ||
        modifiers.testFlag(Qt::MetaModifier))
        return false;
    for (const QChar character : event.text()) {
        if (!character.isPrint())
            return false;
    }
    return true;
}

// Text up to its first line break, CR or LF: one line, as the line edit itself would take it.
QStringView firstLine(QStringView text) {
    const auto lineBreak = std::find_if(text.begin(), text.end(), [](QChar character) {
        return character == QLatin1Char('\n') || character == QLatin1Char('\r');
    });
    return text.first(lineBreak - text.begin());
}

}  // namespace

SecretLineEdit::SecretLineEdit(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setMaxLength(static_cast<int>(MaxSecretLength));
    // Nothing is dropped in or dragged out: a drop would pass its text through the line edit.
    setAcceptDrops(false);
    setDragEnabled(false);
    setInputMethodHints(inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                        Qt::ImhNoPredictiveText);
}

SecretLineEdit::~SecretLineEdit() {
    m_length = 0;
    overwriteFrom(0);
}

std::string SecretLineEdit::secretUtf8() const {
    QStringEncoder encoder(QStringEncoder::Utf8);
    // Encoded straight into the string handed out, sized once: no other copy is made.
    std::string bytes(static_cast<std::size_t>(encoder.requiredSpace(m_length)), '\0');
    const char* end = encoder.appendToBuffer(bytes.data(), QStringView(m_secret.data(), m_length));
    bytes.resize(static_cast<std::size_t>(end - bytes.data()));
    return bytes;
}

void SecretLineEdit::wipe() {
    m_length = 0;
    overwriteFrom(0);
    clear();
}

void SecretLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteSecret();
        return;
    }
    // The line edit's undo history holds only bullets: it cannot bring characters back.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    if (typesText(*event)) {
        insertSecret(event->text());
        return;
    }
    const qsizetype lengthBefore = text().size();
    QLineEdit::keyPressEvent(event);
    followRemoval(lengthBefore);
}

void SecretLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only the committed text counts; a preedit string would be shown, and so exposed.
    if (!event->commitString().isEmpty())
        insertSecret(event->commitString());
    event->accept();
}

void SecretLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { pasteSecret(); });
        } else if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            action->setEnabled(false);
        } else if (name != QLatin1String("select-all")) {
            // Cut, copy and delete are the line edit's own: deletion must be followed here.
            action->setVisible(name.isEmpty() ? action->isSeparator() : false);
        }
    }
    menu->exec(event->globalPos());
}

void SecretLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // On X11 the line edit pastes the selection on a middle click into its own text, whatever
    // its echo mode: the selection comes in here instead, as typed.
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection() &&
            rect().contains(event->position().toPoint())) {
            deselect();
            pasteSecret(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SecretLineEdit::insertSecret(QStringView typed) {
    const qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype replaced = hasSelectedText() ? selectionLength() : 0;
    const qsizetype newLength = m_length - replaced + typed.size();
    if (newLength > MaxSecretLength)
        return;
    const auto buffer = m_secret.begin();
    // The characters after the replaced run move to follow the typed ones.
    if (typed.size() < replaced)
        std::copy(buffer + start + replaced, buffer + m_length, buffer + start + typed.size());
    else
        std::copy_backward(buffer + start + replaced, buffer + m_length, buffer + newLength);
    std::copy(typed.begin(), typed.end(), buffer + start);
    m_length = newLength;
    overwriteFrom(m_length);
    // One bullet per character: a screen reader may say that one was typed, never which.
    insert(QString(typed.size(), Bullet));
}

void SecretLineEdit::pasteSecret(QClipboard::Mode mode) {
    QString pasted = QGuiApplication::clipboard()->text(mode);
    const QStringView line = firstLine(pasted);
    if (!line.isEmpty())
        insertSecret(line);
    overwrite(pasted);
}

void SecretLineEdit::followRemoval(qsizetype lengthBefore) {
    const qsizetype removed = lengthBefore - text().size();
    if (removed <= 0)
        return;
    // Every removal leaves the caret where the removed run began.
    const auto buffer = m_secret.begin();
    const qsizetype start = cursorPosition();
    std::copy(buffer + start + removed, buffer + m_length, buffer + start);
    m_length -= removed;
    overwriteFrom(m_length);
}

void SecretLineEdit::overwriteFrom(qsizetype from) {
    explicit_bzero(m_secret.data() + from,
                   static_cast<std::size_t>(MaxSecretLength - from) * sizeof(QChar));
}
