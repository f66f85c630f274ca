// A one-line field for a password whose characters never leave this object.
#pragma once

#include <QChar>
#include <QClipboard>
#include <QLineEdit>
#include <QStringView>

#include <array>
#include <string>

// A password line edit holds its text for display, and Qt hands that text to every
// accessibility client: each typed character in an event, the whole of it when it is cleared.
// Here the line edit only ever holds one bullet per character, so that is all a screen reader
// or a magnifier can learn; the characters themselves stay in a buffer of this field's own,
// overwritten when they are no longer needed.
class SecretLineEdit : public QLineEdit {
    Q_OBJECT

public:
    // Passwords are short. A buffer of fixed size is edited in place, so no reallocation ever
    // leaves a copy of the characters behind; input beyond it is refused.
    static constexpr qsizetype MaxSecretLength = 256;

    explicit SecretLineEdit(QWidget* parent = nullptr);
    ~SecretLineEdit() override;

    // The typed characters in UTF-8, in a string of the caller's own that the caller overwrites.
    std::string secretUtf8() const;
    // Empties the field and overwrites what it held.
    void wipe();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Puts text in place of the selection, or at the caret, as typing does.
    void insertSecret(QStringView typed);
    // The first line of the clipboard (or, on X11, of the selection), as typed.
    void pasteSecret(QClipboard::Mode mode = QClipboard::Clipboard);
    // After the line edit removed bullets on its own (Backspace, Delete, a word at once).
    void followRemoval(qsizetype lengthBefore);
    // Overwrites the buffer from index `from` to its end, past the characters kept.
    void overwriteFrom(qsizetype from);

    std::array<QChar, MaxSecretLength> m_secret{};
    qsizetype m_length = 0;
};
