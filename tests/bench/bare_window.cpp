// A bare Qt window program: the yardstick the start-up benchmark (scripts/bench-startup)
// sets the workstation's start against. It says when its window is shown. Its one label is
// Chinese, so that loading the CJK fonts counts on both sides.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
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
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("血液流变分析"), &window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
