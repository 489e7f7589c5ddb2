#pragma once

#include <QIcon>
#include <QPixmap>

// The simulator's own icon (resource 128 of the program): a small
// controller seen from the front, drawn by our code. The main window, the
// views' child windows and the About box show it.
QPixmap applicationIconPixmap(int size);
QIcon applicationIcon();
