// The modal dialog that asks for the password of an encrypted table.
#include "PasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "ReadableText.h"
#include "SecretLineEdit.h"

PasswordDialog::PasswordDialog(QWidget* parent)
    : QDialog(parent),
      m_prompt(new QLabel(this)),
      m_retryNote(new QLabel(tr("The password was wrong. Try again."), this)),
      m_password(new SecretLineEdit(this)) {
    setWindowTitle(tr("Enter password"));
    setModal(true);
    // The prompt shows a file name: text from outside is never read as markup.
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    m_retryNote->setTextFormat(Qt::PlainText);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setAccessibleName(tr("Password"));
    m_retryNote->setObjectName(QStringLiteral("retryNote"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_password);
    layout->addWidget(m_retryNote);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<std::string> PasswordDialog::ask(const std::string& tablePath, bool retry) {
    m_prompt->setText(tr("The table %1 is encrypted. Enter its password:")
                          .arg(QString::fromStdString(readableText(tablePath))));
    m_retryNote->setVisible(retry);
    // Asked again, the dialog stays where it was; the first time it is centred on its window.
    setAttribute(Qt::WA_Moved, retry);
    m_password->wipe();
    m_password->setFocus();
    const bool accepted = exec() == QDialog::Accepted;
    std::optional<std::string> password;
    if (accepted)
        password = m_password->secretUtf8();
    m_password->wipe();
    return password;
}
