// The workstation program: everything lives in the workstation library.
#include "core/AppTitle.h"
#include "core/ModelTable.h"

#include <QApplication>
#include <QMainWindow>
#include <clocale>

namespace {

// The value after the switch `name` (compared without regard to case), or empty.
QString switchValue(const QStringList &arguments, const QString &name)
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i].compare(name, Qt::CaseInsensitive) == 0)
            return arguments[i + 1];
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    const QStringList arguments = QApplication::arguments();
    const int model = FindModel(switchValue(arguments, QStringLiteral("/Type")));
    if (model >= 0)
        SetCurrentModelIndex(model);

    QMainWindow window;
    window.setWindowTitle(ComposeWindowTitle(switchValue(arguments, QStringLiteral("/Title")),
                                             *GetCurrentModel()));
    window.show();
    return app.exec();
}
