// The modal dialog that asks for the password of an encrypted table.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class SecretLineEdit;

class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    // Asks for the password of the table; retry adds a note that the last one was wrong.
    // Nothing when the user cancels. The typed text is wiped from the dialog before returning.
    std::optional<std::string> ask(const std::string& tablePath, bool retry);

private:
    QLabel* m_prompt;
    QLabel* m_retryNote;
    SecretLineEdit* m_password;
};
