// Answers the password prompts of a window test, as the user would type.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "PasswordDialog.h"

// Answers each password prompt that comes up with the next of the answers; cancels once they
// are used up. Counts the prompts.
class PromptAnswerer : public QObject {
public:
    explicit PromptAnswerer(QStringList answers) : m_answers(std::move(answers)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* prompt = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
            if (prompt == nullptr || prompt == m_answered)
                return;
            ++prompts;
            if (m_answers.isEmpty()) {
                m_answered = nullptr;
                prompt->reject();
                return;
            }
            auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("password"));
            QTest::keyClicks(field, m_answers.takeFirst());
            QTest::keyClick(field, Qt::Key_Return);
        });
        m_timer.start(10);
    }
    int prompts = 0;

private:
    QTimer m_timer;
    QStringList m_answers;
    QWidget* m_answered = nullptr;
};
