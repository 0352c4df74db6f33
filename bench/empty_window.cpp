// The floor of window_paint: a Qt program that opens one empty window of the given size and nothing else,
// or, given a text, a window that shows only that text in one label: what any Qt program pays for its
// first text, the fonts and their fallbacks.
//   empty_window WIDTH HEIGHT [TEXT]
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QWidget window;
    window.resize(arguments.value(1).toInt(), arguments.value(2).toInt());
    if (arguments.size() > 3)
        (new QVBoxLayout(&window))->addWidget(new QLabel(arguments.at(3)));
    window.show();
    return QApplication::exec();
}
