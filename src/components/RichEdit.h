// The editable text area that holds the report: wraps at its width, takes tabs, prints.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include "RichEditLines.h"

class TRichEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TRichEdit(QWidget* parent = nullptr);

    TRichEditLines& Lines() { return m_lines; }

    // Prints the whole text, as it stands, as one job named title on the default printer;
    // returns the printer's name.
    QString Print(const QString& title);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TRichEditLines m_lines{*this};
};
