// The layers of the workstation and what each may use. A layer includes and links only
// the layers below it; the QtCore layers link neither Qt Gui nor Qt Widgets.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// One row of the layer table. The folder is matched as a path prefix, the target against the names
// in layers.txt. A row with an empty target is left out of the link check, but its includes are
// still checked.
struct Layer
{
    QString folder;
    QString target;
    // Read by the link test alone: true forbids the target Qt Gui, Widgets, PrintSupport and Svg.
    bool qtCoreOnly;
    // The list is not followed further: a folder named here does not bring in its own uses, so
    // each permitted folder has to be spelled out.
    QStringList uses;   // folders below it that it may include
};

// Layers() builds its table on its first call, which comes from a running test, so this constant
// is constructed before it is needed.
const QStringList kCore = {"platform", "brontil/base"};

// Lowest first. A folder with sources that is not listed here fails the test, so a new
// layer is placed in this table (and in the README's "Layout") when it is made.
const std::vector<Layer> &Layers()
{
    // The table is built once and its rows keep their addresses. LayerOf() returns pointers into
    // it and UpwardIncludes() compares them by address, so returning a copy would break both.
    static const std::vector<Layer> layers = {
        {"platform", "hemraplatform", true, {}},
        {"platformgui", "hemraplatformgui", false, {"platform"}},
        {"brontil/base", "brontilbase", true, {"platform"}},
        {"brontil", "brontil", false, {"brontil/base", "platform"}},
        {"model", "hemramodel", true, kCore},
        {"calibration", "hemracalibration", true, kCore + QStringList{"model"}},
        {"analyser", "hemraanalyser", true, kCore + QStringList{"model", "calibration"}},
        {"document", "hemradocument", true, kCore + QStringList{"model", "calibration", "analyser"}},
        {"widgets", "hemrawidgets", false, kCore + QStringList{"model", "brontil"}},
        {"templates", "hemratemplates", false, kCore + QStringList{"platformgui", "model", "brontil", "widgets"}},
        {"screens", "hemrascreens", false,
         kCore + QStringList{"platformgui", "brontil", "model", "calibration", "analyser", "document", "widgets",
                             "templates"}},
        {"pages", "hemrapages", false,
         kCore + QStringList{"platformgui", "brontil", "model", "calibration", "analyser", "document", "widgets",
                             "templates"}},
        {"app", "hemraapp", false,
         kCore + QStringList{"platformgui", "brontil", "model", "calibration", "analyser", "document", "widgets",
                             "templates", "screens", "pages"}},
        {"drivers", "", false, {"platform", "brontil/base"}},
        {"plugins", "", false, {"platform", "model", "brontil/base"}},
        {"importtool", "", false, {"platform", "platformgui", "model"}},
    };
    return layers;
}

// The layer a path inside the tree belongs to: the longest folder that starts it.
const Layer *LayerOf(const QString &relativePath)
{
    const Layer *best = nullptr;
    for (const Layer &layer : Layers()) {
        // The added slash keeps "platform" from claiming "platformgui/X.h". For
        // "brontil/base/CComm.h" both "brontil" and "brontil/base" match and the longer one wins,
        // so the result does not depend on the order of the rows.
        if (relativePath.startsWith(layer.folder + QLatin1Char('/'))
            && (!best || layer.folder.size() > best->folder.size()))
            best = &layer;
    }
    // Null when no layer's folder starts the path, as for a header named without a folder.
    return best;
}

// Every include of a layer's sources that reaches a layer it may not use, as
// "file:line: include (layer -> layer)".
QStringList UpwardIncludes(const QString &root)
{
    // Matches quoted includes only, with blanks allowed around the #. Angle-bracket includes do
    // not match and so are not judged. Group 1 is the header's path.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList found;
    const QDir top(root);
    for (const Layer &layer : Layers()) {
        // A folder that does not exist yields no files, so a tree with only some of the layers,
        // like the planted one below, can be checked too.
        QDirIterator it(top.filePath(layer.folder), {"*.h", "*.cpp", "*.c"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Made relative to the root so that LayerOf() can match it against the table and the
            // messages do not depend on where the tree lies.
            const QString path = top.relativeFilePath(it.next());
            // "brontil/base/Up.h" is met in the walk of brontil and again in that of brontil/base;
            // only the second goes on, so it is judged once and by its own row.
            if (LayerOf(path) != &layer)
                continue;   // a nested layer's file: checked as that layer
            QFile file(it.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QTextStream in(&file);
            // The count is raised in the loop header, so the lines left by "continue" are counted
            // too.
            for (int line = 1; !in.atEnd(); ++line) {
                const auto match = include.match(in.readLine());
                if (!match.hasMatch())
                    continue;
                const QString header = match.captured(1);
                // Project headers are included by their path from the top of the tree, so the same
                // prefix lookup serves for headers and for source files.
                const Layer *used = LayerOf(header);
                // Three cases pass: a header of no layer, one of the same layer, and one whose
                // folder is listed. The folder must be listed exactly: "brontil" does not also
                // permit "brontil/base".
                if (!used || used == &layer || layer.uses.contains(used->folder))
                    continue;
                // The last three values are filled in by one arg() call, so a percent sign in a
                // header name cannot be taken for a later place marker.
                found << QStringLiteral("%1:%2: %3 (%4 may not use %5)")
                             .arg(path)
                             .arg(line)
                             .arg(header, layer.folder, used->folder);
            }
        }
    }
    // Entries follow the table and, within a layer, the directory walk, whose order is not fixed;
    // sort before comparing.
    return found;
}

// Folders at the top of the tree that hold C++ sources but are no layer.
QStringList UnplacedFolders(const QString &root)
{
    static const QStringList notLayers = {"tests", "cmake", "resources", "scripts"};
    QStringList found;
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Build trees (build/, build-tsan/, ...) hold generated sources.
        if (notLayers.contains(folder) || folder.startsWith(QLatin1String("build"))
            || folder.startsWith(QLatin1Char('.')))
            continue;
        // Other build trees (build-tsan/ of scripts/test-tsan, a Release tree) hold
        // generated sources.
        if (QFile::exists(root + QLatin1Char('/') + folder + QStringLiteral("/CMakeCache.txt")))
            continue;
        // Only top-level names get here, so the row "brontil/base" cannot match; its sources are
        // covered by the row "brontil".
        const bool known = std::any_of(Layers().begin(), Layers().end(),
                                       [&](const Layer &l) { return l.folder == folder; });
        if (known)
            continue;
        QDirIterator it(root + QLatin1Char('/') + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        // One source file is enough to report the folder; a folder without any is left alone.
        if (it.hasNext())
            found << folder;
    }
    return found;
}

// Returns void because ASSERT_TRUE leaves the enclosing function. A failure ends this helper and
// fails the test, but the calling test runs on. The file is closed on return, so its text is on
// disk before the tree is scanned.
void WriteFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(Layering, NoSourceIncludesAHigherOrSidewaysLayer)
{
    const QStringList found = UpwardIncludes(QStringLiteral(HEMRA_SOURCE_DIR));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    const QStringList unplaced = UnplacedFolders(QStringLiteral(HEMRA_SOURCE_DIR));
    EXPECT_TRUE(unplaced.isEmpty()) << "folders with sources outside the layer table: "
                                    << unplaced.join(QStringLiteral(", ")).toStdString();
}

TEST(Layering, PlantedUpwardIncludesAreNamedWithFileAndLine)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    WriteFile(tree.filePath("model/Good.cpp"), "#include \"model/Good.h\"\n#include \"platform/Gbk.h\"\n");
    WriteFile(tree.filePath("model/Bad.cpp"), "// up\n#include \"brontil/base/CComm.h\"\n#include \"app/CHemraApp.h\"\n");
    WriteFile(tree.filePath("brontil/base/Up.h"), "#pragma once\n#include \"brontil/CChart.h\"\n");
    WriteFile(tree.filePath("brontil/Down.h"), "#include \"brontil/base/CComm.h\"\n");
    // The blanks around the # must not hide the include, and <QWidget> must not be reported.
    WriteFile(tree.filePath("widgets/Side.cpp"), "#include <QWidget>\n  #  include \"analyser/CCmd485.h\"\n");

    QStringList found = UpwardIncludes(tree.path());
    found.sort();
    EXPECT_EQ(found, (QStringList{
                         "brontil/base/Up.h:2: brontil/CChart.h (brontil/base may not use brontil)",
                         "model/Bad.cpp:3: app/CHemraApp.h (model may not use app)",
                         "widgets/Side.cpp:2: analyser/CCmd485.h (widgets may not use analyser)",
                     }));

    // The other top folders planted above, model, brontil and widgets, have rows in the table, so
    // only "reports" may be named.
    WriteFile(tree.filePath("reports/New.cpp"), "int x;\n");
    EXPECT_EQ(UnplacedFolders(tree.path()), QStringList{"reports"});
}

// Compares the libraries each target links, read from the layers.txt in the build folder, with the
// same table that governs the includes.
TEST(Layering, LayersLinkOnlyLowerLayersAndTheCoreOnesNoWidgets)
{
    QFile file(QStringLiteral(HEMRA_BINARY_DIR "/layers.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<QString, QStringList> links;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // The target is the first word before the colon; further words there are dropped. What
        // follows the colon is the list of libraries, parted by blanks.
        const QString target = line.left(colon).section(QLatin1Char(' '), 0, 0);
        links[target] = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // Turns a library name back into its layer. Rows without a target are left out, as they would
    // all share the empty key.
    std::map<QString, const Layer *> byTarget;
    for (const Layer &layer : Layers())
        if (!layer.target.isEmpty())
            byTarget[layer.target] = &layer;

    for (const Layer &layer : Layers()) {
        // count() is asked first because links[] would create an empty entry, and the closing
        // check would then find a target that the file does not hold.
        if (layer.target.isEmpty() || !links.count(layer.target))
            continue;   // a layer that has no sources yet
        for (const QString &lib : links[layer.target]) {
            if (layer.qtCoreOnly)
                EXPECT_FALSE(lib == "Qt6::Gui" || lib == "Qt6::Widgets" || lib == "Qt6::PrintSupport"
                             || lib == "Qt6::Svg")
                    << layer.target.toStdString() << " links " << lib.toStdString();
            // Libraries that are no layer, such as Qt6::Core, pass. The count() also keeps
            // byTarget[] from inserting a null pointer that would then be followed.
            if (byTarget.count(lib))
                EXPECT_TRUE(layer.uses.contains(byTarget[lib]->folder))
                    << layer.target.toStdString() << " links " << lib.toStdString();
        }
    }
    // The layers that exist today are all in the file.
    for (const char *target : {"hemraplatform", "brontilbase", "hemramodel", "hemracalibration", "hemraanalyser",
                               "hemradocument", "brontil", "hemrawidgets", "hemratemplates", "hemrascreens", "hemrapages", "hemraapp"})
        EXPECT_TRUE(links.count(QString::fromLatin1(target))) << target;
}
