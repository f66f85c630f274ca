// A one-line field for a password whose characters never leave this object.
#include "SecretLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

#include <memory>

namespace {

constexpr QChar Bullet(0x2022);

void overwrite(QString& text) {
    text.fill(QChar(0));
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

}  // namespace

SecretLineEdit::SecretLineEdit(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    // Nothing is dropped in or dragged out: a drop would pass its text through the line edit.
    setAcceptDrops(false);
    setDragEnabled(false);
    setInputMethodHints(inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                        Qt::ImhNoPredictiveText);
}

SecretLineEdit::~SecretLineEdit() {
    overwrite(m_secret);
}

void SecretLineEdit::wipe() {
    overwrite(m_secret);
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
            connect(action, &QAction::triggered, this, &SecretLineEdit::pasteSecret);
        } else if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            action->setEnabled(false);
        } else if (name != QLatin1String("select-all")) {
            // Cut, copy and delete are the line edit's own: deletion must be followed here.
            action->setVisible(name.isEmpty() ? action->isSeparator() : false);
        }
    }
    menu->exec(event->globalPos());
}

void SecretLineEdit::insertSecret(const QString& typed) {
    const qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype replaced = hasSelectedText() ? selectedText().size() : 0;
    m_secret.replace(start, replaced, typed);
    // One bullet per character: a screen reader may say that one was typed, never which.
    insert(QString(typed.size(), Bullet));
}

void SecretLineEdit::pasteSecret() {
    QString pasted = QGuiApplication::clipboard()->text();
    // One line only, as the line edit itself would take it.
    pasted = pasted.left(pasted.indexOf(QLatin1Char('\n')));
    if (!pasted.isEmpty())
        insertSecret(pasted);
    overwrite(pasted);
}

void SecretLineEdit::followRemoval(qsizetype lengthBefore) {
    const qsizetype removed = lengthBefore - text().size();
    // Every removal leaves the caret where the removed run began.
    if (removed > 0)
        m_secret.remove(cursorPosition(), removed);
}
