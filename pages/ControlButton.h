#pragma once

#include <QPushButton>
#include <QString>

// A measuring dialog's button: it carries its control id and never turns default on focus.
inline QPushButton *MakeControlButton(const QString &text, int id, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("controlId", id);
    button->setAutoDefault(false);
    return button;
}
