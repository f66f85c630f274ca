// The main window: browse to a table, get its structure report, print it, About and Exit.
#pragma once

#include <QWidget>

#include "PasswordDialog.h"
#include "Table.h"
#include "ui_Unit1.h"

class TForm2;

class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The About window that showing this window and "About" bring up.
    void setAboutWindow(TForm2* aboutWindow) { m_aboutWindow = aboutWindow; }

    TTable Table1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FileList1Change();
    void Button1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton3Click();

    TForm2* m_aboutWindow = nullptr;
    PasswordDialog m_passwordDialog{this};
};
