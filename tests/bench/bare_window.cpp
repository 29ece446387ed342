// A bare Qt window program: the yardstick the start-up benchmark (scripts/bench-startup)
// sets the workstation's start against. It says when its window is shown.
#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget
{
protected:
    void showEvent(QShowEvent *) override
    {
        if (m_shown)
            return;
        m_shown = true;
        std::fprintf(stderr, "the window is shown\n");
        std::fflush(stderr);
    }

private:
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
