// A plain panel whose edge is a lowered outer bevel around a raised inner one.
#pragma once

#include <QFrame>

class TPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);
};
