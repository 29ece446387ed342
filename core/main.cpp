// The workstation program: everything lives in the workstation library.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Varnel自动血流变平台"));
    window.show();
    return app.exec();
}
