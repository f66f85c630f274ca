// A plain multi-line text box whose lines can be replaced one by one.
#pragma once

#include <QPlainTextEdit>

class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    // Replaces the text of line index (from 0); does nothing when there is no such line.
    void setLine(int index, const QString& text);
};
