// The About window: what the program is for and where to get updates.
#pragma once

#include <QWidget>

#include "ui_Unit2.h"

class TForm2 : public QWidget, private Ui::TForm2 {
    Q_OBJECT

public:
    // owner is the main window: the About window stays above it and only above it.
    explicit TForm2(QWidget* owner);

private:
    void FormCreate();
    void Button1Click();
};
