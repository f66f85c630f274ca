// The About window: what the program is for and where to get updates.
#include "Unit2.h"

#include "BuildInfo.h"
#include "Guarded.h"
#include "PixelFont.h"
#include "WindowRole.h"

namespace {
constexpr int CopyrightLine = 1;
}

TForm2::TForm2(QWidget* owner) : QWidget(owner) {
    setupUi(this);
    describeWindowsAs(staticMetaObject.className(), QAccessible::Dialog);
    // A tool window of the main window: above it, never above other programs. Close box only.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setPixelFont(*this, 11, QFont::SansSerif);
    Memo1->setFocus();
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    runGuarded([this] { FormCreate(); });
}

void TForm2::FormCreate() {
    Memo1->setLine(CopyrightLine, QString::fromUtf8(BuildInfo::CopyrightNotice.data(),
                                                    BuildInfo::CopyrightNotice.size()));
    move(pos().x(), 50);
    move(50, pos().y());
}

// Closing only hides the window; the close box does the same.
void TForm2::Button1Click() {
    close();
}
