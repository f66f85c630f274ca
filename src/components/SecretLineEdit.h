// A one-line field for a password whose characters never leave this object.
#pragma once

#include <QLineEdit>
#include <QString>

// A password line edit holds its text for display, and Qt hands that text to every
// accessibility client: each typed character in an event, the whole of it when it is cleared.
// Here the line edit only ever holds one bullet per character, so that is all a screen reader
// or a magnifier can learn; the characters themselves stay in a buffer of this field's own,
// overwritten when they are no longer needed.
class SecretLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit SecretLineEdit(QWidget* parent = nullptr);
    ~SecretLineEdit() override;

    // The typed characters.
    const QString& secret() const { return m_secret; }
    // Empties the field and overwrites what it held.
    void wipe();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Puts text in place of the selection, or at the caret, as typing does.
    void insertSecret(const QString& typed);
    void pasteSecret();
    // After the line edit removed bullets on its own (Backspace, Delete, a word at once).
    void followRemoval(qsizetype lengthBefore);

    QString m_secret;
};
