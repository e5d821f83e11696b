// A plain Qt Widgets window of the app's size: what the app's first window is timed against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 687);
    window.show();
    return app.exec();
}
