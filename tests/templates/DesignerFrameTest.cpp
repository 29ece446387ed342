// The designer window on a real Data.mdb: object bar, format commands, caption, pictures,
// and a template drawn, saved, reopened and printed.
#include "TemplateFixture.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"
#include "support/ScreenSize.h"
#include "support/WidgetInput.h"
#include "templates/CLineDashMenu.h"
#include "templates/CLineWidthMenu.h"
#include "templates/CPTFrame.h"
#include "templates/CPTUndo.h"
#include "templates/CToolBox.h"
#include "templates/RecordPrinting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QRawFont>
#include <QToolBar>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

// Runs the complete designer window on a test database and a temporary template folder. The tests
// act through commands, tool bar widgets or simulated mouse and key input, then read the objects,
// selection and undo depth from the frame's document and the drawing defaults from the frame.
// Menus and dialogs are answered through m_popupRunner and m_dialogRunner, and messages and file
// choices through the shared prompter, so nothing waits for a person. An answer or runner has to
// be set before the command that needs it. addRect puts objects straight into the document without
// an undo step, so the undo depth counts commands alone.
class DesignerFrameTest : public TemplateDbFixture
{
protected:
    void SetUp() override
    {
        TemplateDbFixture::SetUp();
        RegisterTemplateClasses();
        library.SetFolder(dir.path() + "/");
    }
    std::unique_ptr<CPTFrame> open(const QString &path = QString())
    {
        auto frame = std::make_unique<CPTFrame>(path, &library, nullptr, 0.2646f);
        frame->resize(1200, 860);
        frame->show();
        return frame;
    }
    static QStringList pages(CToolBox *box)
    {
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    }
    // GetToolLabel takes the tool first and the page second. The first label of a page is the
    // selection pointer, so the items start at index 1.
    static QStringList labels(CToolBox *box, int page)
    {
        QStringList names;
        for (int i = 0; i < box->ToolCount(page); ++i)
            names << box->GetToolLabel(i, page);
        return names;
    }
    CPTRect *addRect(CPTFrame &frame, float x, float y)
    {
        auto rect = std::make_unique<CPTRect>();
        rect->SetBoundsXYWH(x, y, 20, 10, 0);
        // The pointer stays good when m_objects grows, since the vector moves its unique_ptrs and
        // not the objects they own.
        CPTRect *raw = rect.get();
        frame.Document()->m_objects.push_back(std::move(rect));
        return raw;
    }

    QTemporaryDir dir;
    CPTDocTemplate library;
};

TEST_F(DesignerFrameTest, ObjectBarPagesFromTheItemsTable)
{
    // Order is a reserved word in SQL, hence the quotes around it. The class and item names
    // contain quote marks to show that the object bar still finds the items of such a class.
    data.Execute(QStringLiteral("INSERT INTO Items (Name, Class, Test, \"Order\") VALUES (?, ?, 1, 0)"),
                 {QStringLiteral("专项'一"), QStringLiteral("O'Neil's \"类\"")});
    // This item is enabled like the first one, so only its class can keep its page out of the bar.
    data.Execute(QStringLiteral("INSERT INTO Items (Name, Class, Test, \"Order\") VALUES (?, ?, 1, 0)"),
                 {QStringLiteral("系统项"), QStringLiteral("系统")});
    // Here the class does get a page and the item is switched off by Test = 0, so the page must be
    // present and the label missing.
    data.Execute(QStringLiteral("INSERT INTO Items (Name, Class, Test, \"Order\") VALUES (?, ?, 0, 1)"),
                 {QStringLiteral("停用项"), QStringLiteral("换算结果")});
    auto frame = open();
    CToolBox *box = frame->ToolBox();
    const QStringList names = pages(box);
    EXPECT_EQ(names.first(), QStringLiteral("基本信息"));
    EXPECT_EQ(names[1], QStringLiteral("测试结果"));
    EXPECT_EQ(names.last(), QStringLiteral("杂项"));
    EXPECT_TRUE(names.contains(QStringLiteral("换算结果")));
    EXPECT_TRUE(names.contains(QStringLiteral("O'Neil's \"类\"")));
    EXPECT_FALSE(names.contains(QStringLiteral("系统")));
    // The page is looked up by name because the test fixes only the first two places and the last,
    // not the order of the class pages between them.
    const int quoted = int(names.indexOf(QStringLiteral("O'Neil's \"类\"")));
    EXPECT_EQ(labels(box, quoted), (QStringList{QStringLiteral("选择指针"), QStringLiteral("专项'一")}));
    EXPECT_FALSE(labels(box, int(names.indexOf(QStringLiteral("换算结果")))).contains(QStringLiteral("停用项")));
    const QStringList results = labels(box, 1);
    EXPECT_EQ(results.mid(0, 12), (QStringList{QStringLiteral("选择指针"), "全血粘度1", "全血粘度2", "全血粘度3",
                                             "全血粘度4", "全血粘度5", "全血粘度6", "全血粘度7", "全血粘度8",
                                             "全血粘度9", "全血粘度10", "粘度曲线"}));
    // QStringList::contains compares whole entries, so this looks for an item named exactly 全血粘度
    // behind the twelve fixed ones. The numbered entries would not match it.
    EXPECT_FALSE(results.mid(12).contains(QStringLiteral("全血粘度")));
    EXPECT_EQ(labels(box, int(names.size()) - 1),
              (QStringList{QStringLiteral("选择指针"), "公司名称", "分析结果", "报告时间"}));
}

TEST_F(DesignerFrameTest, WithNoItemsTheFixedPagesStay)
{
    data.Execute(QStringLiteral("DELETE FROM Items"));
    auto frame = open();
    EXPECT_EQ(pages(frame->ToolBox()), (QStringList{"基本信息", "测试结果", "杂项"}));
    // The pointer, ten viscosities and the curve make twelve, none of which comes from the Items
    // table.
    EXPECT_EQ(frame->ToolBox()->ToolCount(1), 12);
}

TEST_F(DesignerFrameTest, CaptionShowsNameAndUnsavedChanges)
{
    const QString path = dir.filePath("样式一.ptp");
    {
        // A separate document writes an empty template first, so that the frame opens an existing
        // file and has a name to show.
        CPTDoc doc;
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    auto frame = open(path);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("报表设计 - [样式一]"));
    addRect(*frame, 10, 10);
    frame->Document()->m_selection = {frame->Document()->m_objects[0].get()};
    // The colour change goes through a command and marks the document as modified. Undoing it
    // returns to the saved state, and the star disappears again.
    frame->SetFillColor(0x0000FF);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("报表设计 - [样式一 *]"));
    frame->View()->OnEditUndo();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("报表设计 - [样式一]"));
}

TEST_F(DesignerFrameTest, BoldTogglesTheDefaultOrTheSelection)
{
    auto frame = open();
    frame->OnBold();
    EXPECT_TRUE(frame->GetDefaults().bold);
    // The next rectangle drawn is bold.
    CPTView *view = frame->View();
    view->SetTool(CPTView::toolRect);
    // The points are converted from page millimetres, so the drag is right at whatever zoom the
    // frame opened with.
    const QPoint a = view->PageToClient(QPointF(10, 10)).toPoint();
    const QPoint b = view->PageToClient(QPointF(40, 30)).toPoint();
    WidgetInput::Press(view->viewport(), a);
    WidgetInput::Move(view->viewport(), b);
    WidgetInput::Release(view->viewport(), b);
    CPTDoc *doc = frame->Document();
    ASSERT_EQ(doc->m_objects.size(), 1u);
    EXPECT_TRUE(doc->m_objects[0]->IsBold());
    EXPECT_EQ(doc->m_selection, std::vector<CPTBase *>{doc->m_objects[0].get()});

    // With a selection whose first object is bold, both become not bold in one step.
    CPTRect *plain = addRect(*frame, 60, 10);
    doc->m_selection = {doc->m_objects[0].get(), plain};
    const int depth = doc->UndoDepth();
    frame->OnBold();
    EXPECT_FALSE(doc->m_objects[0]->IsBold());
    EXPECT_FALSE(plain->IsBold());
    EXPECT_EQ(doc->UndoDepth(), depth + 1);
    // With a selection, bold changes the objects and leaves the default alone. Colours behave
    // differently and set both.
    EXPECT_TRUE(frame->GetDefaults().bold);
}

// The line-width and dash popups open under the tool bar button that was pressed.
TEST_F(DesignerFrameTest, LineWidthAndDashPopupsOpenUnderTheirButtons)
{
    auto frame = open();
    auto *bar = frame->findChild<QToolBar *>(QStringLiteral("59392"));
    ASSERT_NE(bar, nullptr);
    QPoint shownAt;
    frame->m_popupRunner = [&shownAt](QMenu &, QPoint at) -> QAction * {
        shownAt = at;
        return nullptr;
    };
    for (int id : {ID_PT_LINE_WIDTH, ID_PT_LINE_DASH}) {
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(frame->Command(id)));
        ASSERT_NE(button, nullptr) << id;
        // Reset for each button, so a popup that does not open fails the comparison instead of
        // passing on an old position.
        shownAt = QPoint(-1, -1);
        button->click();
        // The expected place is the lower left corner of the button in screen coordinates.
        EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, button->height()))) << id;
    }
}

// Every glyph of the designer's tool bar icons is in an installed font, so none shows as
// the missing-glyph box.
TEST_F(DesignerFrameTest, EveryToolBarGlyphIsInAnInstalledFont)
{
    auto frame = open();
    // A QRawFont answers for one font alone, without the fallback to other fonts that a QFont
    // brings. The list is built once, before the loops, because loading every family is slow.
    QList<QRawFont> fonts;
    for (const QString &family : QFontDatabase::families())
        fonts << QRawFont::fromFont(QFont(family));
    for (QToolBar *bar : frame->findChildren<QToolBar *>()) {
        for (QAction *action : bar->actions()) {
            const QString glyph = CPTFrame::CommandGlyph(action->data().toInt());
            for (const QChar c : glyph) {
                const bool found = std::any_of(fonts.begin(), fonts.end(),
                                               [c](const QRawFont &font) { return font.supportsCharacter(c); });
                EXPECT_TRUE(found) << action->text().toStdString() << ": U+" << std::hex << int(c.unicode());
            }
        }
    }
}

TEST_F(DesignerFrameTest, LineWidthAndDashPopups)
{
    auto frame = open();
    CPTDoc *doc = frame->Document();
    // Dismissed: nothing changes.
    frame->m_popupRunner = [](QMenu &, QPoint) -> QAction * { return nullptr; };
    frame->Command(ID_PT_LINE_WIDTH)->trigger();
    frame->Command(ID_PT_LINE_DASH)->trigger();
    EXPECT_EQ(frame->GetDefaults().penWidth, 0);
    EXPECT_EQ(frame->GetDefaults().dashStyle, 0);
    // 0.5 mm with nothing selected changes the default only.
    frame->m_popupRunner = [](QMenu &menu, QPoint) { return menu.actions().at(2); };
    // Entry 2 is 0.5 mm and is kept in the defaults as 50, in hundredths of a millimetre. A change
    // of defaults is not a change of the document, so there is nothing to undo.
    frame->Command(ID_PT_LINE_WIDTH)->trigger();
    EXPECT_EQ(frame->GetDefaults().penWidth, 50);
    EXPECT_FALSE(doc->CanUndo());
    // With a selection: applied to it, the default unchanged.
    CPTRect *rect = addRect(*frame, 10, 10);
    doc->m_selection = {rect};
    frame->m_popupRunner = [](QMenu &menu, QPoint) { return menu.actions().at(7); };
    frame->Command(ID_PT_LINE_WIDTH)->trigger();
    // Objects hold the pen width in millimetres, unlike the defaults, so entry 7 gives 2.0 here
    // and not 200.
    EXPECT_FLOAT_EQ(rect->GetPenWidth(), 2.0f);
    EXPECT_EQ(frame->GetDefaults().penWidth, 50);
    frame->m_popupRunner = [](QMenu &menu, QPoint) { return menu.actions().at(3); };
    frame->Command(ID_PT_LINE_DASH)->trigger();
    EXPECT_EQ(rect->GetDashStyle(), 3);
    EXPECT_EQ(doc->UndoDepth(), 2);
    // "自定义...": 1.25 entered, cancelled.
    frame->m_popupRunner = [](QMenu &menu, QPoint) { return menu.actions().last(); };
    // The runner takes the place of exec(): it fills in the field and accepts, and its return
    // value decides whether the width is applied.
    frame->m_dialogRunner = [](QDialog &d) {
        d.findChild<QLineEdit *>()->setText(QStringLiteral("1.25"));
        d.accept();
        return d.result();
    };
    frame->Command(ID_PT_LINE_WIDTH)->trigger();
    EXPECT_FLOAT_EQ(rect->GetPenWidth(), 1.25f);
    frame->m_dialogRunner = [](QDialog &) { return int(QDialog::Rejected); };
    frame->Command(ID_PT_LINE_WIDTH)->trigger();
    EXPECT_FLOAT_EQ(rect->GetPenWidth(), 1.25f);
    // Width, dash and the custom width make three steps. The cancelled dialog adds none.
    EXPECT_EQ(doc->UndoDepth(), 3);

    // The two popups as a person sees them.
    CLineWidthMenu widths(frame.get());
    // These menus are not popped up, so they are given their size before they are drawn into the
    // picture.
    widths.adjustSize();
    widths.grab().save(RenderingPath("designer-line-width-popup.png"));
    CLineDashMenu dashes(frame.get());
    dashes.adjustSize();
    dashes.grab().save(RenderingPath("designer-line-dash-popup.png"));
}

TEST_F(DesignerFrameTest, AGroupFromTheObjectBarTakesTheDefaults)
{
    auto frame = open();
    // Nothing is selected yet, so the colour and the face name go into the defaults that the new
    // group is to take.
    frame->SetTextColor(0x0000FF);
    frame->SetFaceName(QStringLiteral("黑体"));
    CToolBox *box = frame->ToolBox();
    box->ToolButton(1, 1)->click();   // 全血粘度1
    CPTView *view = frame->View();
    EXPECT_EQ(view->GetTool(), CPTView::toolGroup);
    view->SetZoomText(QStringLiteral("100%"));
    view->SetScrollPos(QPoint(0, 0));
    WidgetInput::Click(view->viewport(), view->PageToClient(QPointF(20.3, 30.3)).toPoint());
    CPTDoc *doc = frame->Document();
    ASSERT_GE(doc->m_objects.size(), 2u);
    for (const auto &o : doc->m_objects) {
        EXPECT_EQ(o->GetTextColor(), 0x0000FFu);
        EXPECT_EQ(o->GetFaceName(), QStringLiteral("黑体"));
    }
    // The group is several objects, and all of them are selected once it is placed, so it can be
    // moved as a whole. The single undo below removes it as a whole too.
    EXPECT_EQ(doc->m_selection.size(), doc->m_objects.size());
    // The click was at 20.3 mm and the object starts at 20, so the position is snapped and not
    // taken as clicked.
    EXPECT_NEAR(doc->m_objects[0]->GetBounds().x(), 20, 1e-4);
    // The pointer is armed again.
    EXPECT_EQ(view->GetTool(), CPTView::toolPointer);
    // ToolButton takes the tool first and then the page: this is the pointer of page 1, the page
    // on which the group was picked.
    EXPECT_TRUE(box->ToolButton(0, 1)->isChecked());
    doc->OnEditUndo();
    EXPECT_TRUE(doc->m_objects.empty());
}

TEST_F(DesignerFrameTest, AlignLeftInOneStep)
{
    auto frame = open();
    CPTRect *a = addRect(*frame, 20, 10), *b = addRect(*frame, 50, 30), *c = addRect(*frame, 80, 50);
    CPTDoc *doc = frame->Document();
    doc->m_selection = {a};
    // The selection is written straight into the document, so the test refreshes the commands
    // itself. A single object has nothing to be aligned with, and the command is disabled for it.
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Command(ID_PT_ALIGN_LEFT)->isEnabled());
    doc->m_selection = {a, b, c};
    frame->UpdateCommandUI();
    frame->Command(ID_PT_ALIGN_LEFT)->trigger();
    // Both rectangles move to the left edge of a, from 50 and 80 to 20, and keep their vertical
    // position. The two moves count as one undo step.
    EXPECT_FLOAT_EQ(b->GetBounds().x(), 20);
    EXPECT_FLOAT_EQ(c->GetBounds().x(), 20);
    EXPECT_FLOAT_EQ(c->GetBounds().y(), 50);
    EXPECT_EQ(doc->UndoDepth(), 1);
}

TEST_F(DesignerFrameTest, InsertPicture)
{
    auto frame = open();
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = dir.filePath("p.png");
    ASSERT_TRUE(image.save(picture));
    TestEnv::prompter().answerFile(picture);
    frame->OnInsertImage();
    CPTDoc *doc = frame->Document();
    ASSERT_EQ(doc->m_objects.size(), 1u);
    // The picture is placed at the page corner with 20 pixels to a millimetre: 400 x 200 pixels
    // become 20 x 10 mm.
    EXPECT_EQ(doc->m_objects[0]->GetBounds(), QRectF(0, 0, 20, 10));
    EXPECT_TRUE(doc->CanUndo());

    const QString broken = dir.filePath("broken.png");
    // The file starts with the PNG signature, so the format is recognised and the failure has to
    // be noticed while the picture is decoded.
    WriteFile(broken, QByteArray("\x89PNG\r\n\x1a\nnot really"));
    TestEnv::prompter().answerFile(broken);
    frame->OnInsertImage();
    EXPECT_EQ(doc->m_objects.size(), 1u);
    EXPECT_EQ(TestEnv::prompter().messages().last(), QStringLiteral("插入图片") + broken + QStringLiteral(" 失败!"));

    // A header claiming 30000 x 30000 pixels is refused without decoding gigabytes.
    Bytes bmp;
    // The file consists of the two headers alone, 14 and 40 bytes, which is why the pixel data is
    // said to start at 54. At 24 bits a pixel the claimed size would need 30000 x 30000 x 3 bytes,
    // about 2.7 GB.
    bmp.u8('B').u8('M').u32(54).u32(0).u32(54);
    bmp.u32(40).i32(30000).i32(30000).u16(1).u16(24).u32(0).u32(0).u32(2835).u32(2835).u32(0).u32(0);
    const QByteArray huge = bmp;
    const QString poster = dir.filePath("poster.bmp");
    WriteFile(poster, huge);
    TestEnv::prompter().answerFile(poster);
    frame->OnInsertImage();
    EXPECT_EQ(doc->m_objects.size(), 1u);
    EXPECT_EQ(TestEnv::prompter().messages().last(), QStringLiteral("插入图片") + poster + QStringLiteral(" 失败!"));
}

TEST_F(DesignerFrameTest, LongFaceNamesAreCutAndColoursBecomeDefaults)
{
    auto frame = open();
    CPTRect *rect = addRect(*frame, 10, 10);
    frame->Document()->m_selection = {rect};
    const QString longName(70, QLatin1Char('F'));
    frame->SetFaceName(longName);
    // A name of 70 characters is cut to its first 63 and still applied, not refused.
    EXPECT_EQ(rect->GetFaceName(), longName.left(63));
    frame->SetPenColor(0x00FF00);
    EXPECT_EQ(rect->GetPenColor(), 0x00FF00u);
    // A colour set with a selection becomes the default as well, so the next object drawn has it
    // too. The undo depth of 2 is one step for the face name and one for the colour.
    EXPECT_EQ(frame->GetDefaults().penColor, 0x00FF00u);
    EXPECT_EQ(frame->Document()->UndoDepth(), 2);
}

TEST_F(DesignerFrameTest, DrawnSavedReopenedAndPrinted)
{
    const QString path = dir.filePath("设计.ptp");
    {
        auto frame = open();
        CPTView *view = frame->View();
        view->SetZoomText(QStringLiteral("100%"));
    view->SetScrollPos(QPoint(0, 0));
        view->SetTool(CPTView::toolLine);
        WidgetInput::Press(view->viewport(), view->PageToClient(QPointF(10, 10)).toPoint());
        WidgetInput::Move(view->viewport(), view->PageToClient(QPointF(100, 10)).toPoint());
        WidgetInput::Release(view->viewport(), view->PageToClient(QPointF(100, 10)).toPoint());
        view->SetTool(CPTView::toolText);
        // The runner is in place before the drag, because drawing a text object asks for its text
        // through this dialog.
        view->SetDialogRunner([](QDialog &d) {
            d.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("血液流变报告"));
            d.accept();
            return d.result();
        });
        WidgetInput::Press(view->viewport(), view->PageToClient(QPointF(20, 20)).toPoint());
        WidgetInput::Move(view->viewport(), view->PageToClient(QPointF(120, 30)).toPoint());
        WidgetInput::Release(view->viewport(), view->PageToClient(QPointF(120, 30)).toPoint());
        ASSERT_EQ(frame->Document()->m_objects.size(), 2u);
        // The document has no file yet, so Save asks for a path, and the answer has to be waiting.
        TestEnv::prompter().answerFile(path);
        ASSERT_TRUE(frame->Save());
        // The save dialog offers every file too.
        EXPECT_EQ(TestEnv::prompter().calls().last().filter, QStringLiteral("打印模板文件 (*.ptp);;所有文件 (*.*)"));
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("报表设计 - [设计]"));
        EXPECT_TRUE(library.Names().contains(QStringLiteral("设计")));
    }
    // The frame is gone by now, so what follows is read back through the library from the file and
    // not from the window's document.
    auto reopened = library.LoadTemplateByName(QStringLiteral("设计"));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->m_objects.size(), 2u);
    EXPECT_EQ(reopened->m_objects[1]->GetText(), QStringLiteral("血液流变报告"));
    const QRectF line = reopened->m_objects[0]->GetBounds();
    // The ends of the line went through whole pixels of 0.2646 mm and through snapping, so the
    // width may be off by about a millimetre. Both ends had the same height, so the line is
    // exactly level.
    EXPECT_NEAR(line.width(), 90, 1.01);
    EXPECT_EQ(line.height(), 0);
    // Printed as a record's page.
    QImage page = PageImage(QSize(794, 1123), 3780);
    QPainter painter(&page);
    SetMillimetreUnits(painter);
    reopened->DrawAll({&painter, false, nullptr});
    painter.end();
    // The point at 50 mm across and 10 mm down is pixel (188, 37), which lies on the line drawn
    // from 10 to 100 mm.
    EXPECT_LT(page.pixelColor(QPoint(int(50 / 0.2646), int(10 / 0.2646))).lightness(), 128);
}

// Whatever the designer lets an operator set stays within what its reader takes: the font
// size box and the custom line width refuse values beyond it, moves and resizes stop at
// it, and the template saved opens again in the designer as it was.
TEST_F(DesignerFrameTest, EveryEditableValueStopsAtTheReadersLimits)
{
    const QString path = dir.filePath(QStringLiteral("界限.ptp"));
    auto frame = open();
    CPTDoc *doc = frame->Document();
    CPTView *view = frame->View();
    // A page at its 3000 mm limit.
    doc->SetPageSettings({1, 0, 30000, 30000, 3000.0f, 3000.0f});
    // The page was enlarged directly in the document, so the view is set up again for the new
    // size.
    view->OnInitialUpdate();
    // The rectangle is 1 mm short of the limit to the right and upwards. The line below ends at
    // 2999.7 and so is only 0.3 mm short of it.
    CPTRect *rect = addRect(*frame, 2999.0f, -2999.0f);
    auto ownedLine = std::make_unique<CPTLine>();
    CPTLine *line = ownedLine.get();
    line->SetBounds(QRectF(2990, 2990, 9.7, 9.7), 0);
    doc->m_objects.push_back(std::move(ownedLine));
    doc->m_selection = {rect, line};
    TestEnv::prompter().clear();

    // The font-size box, Enter in its edit.
    auto *size = frame->findChild<QComboBox *>(QString::number(ID_PT_FONT_SIZE));
    ASSERT_NE(size, nullptr);
    // The text is entered through the edit with Enter, so it takes the same path as typing and not
    // a direct call of the frame.
    const auto typeSize = [size](const char *text) {
        size->setEditText(QString::fromUtf8(text));
        QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    };
    // nan compares false with both 0 and 3000, so a plain test for too small or too large would
    // let it pass. Every refused text gives one message, and the box, the default and the object
    // all keep 9.
    for (const char *text : {"3000.5", "5000", "1e9", "nan", "inf", "-inf", "-1", "3001mm"}) {
        TestEnv::prompter().clear();
        typeSize(text);
        EXPECT_EQ(TestEnv::prompter().messages(), QStringList{QStringLiteral("请输入一个介于 0 和 3000 之间的字号。")})
            << text;
        EXPECT_EQ(size->currentText(), QStringLiteral("9")) << text;
        EXPECT_EQ(frame->GetDefaults().fontSize, QStringLiteral("9")) << text;
        EXPECT_EQ(rect->GetFontSizeText(), QStringLiteral("9")) << text;
    }
    TestEnv::prompter().clear();
    // The limit itself is accepted, and the size reaches both selected objects.
    typeSize("3000");
    EXPECT_EQ(rect->GetFontSizeText(), QStringLiteral("3000"));
    EXPECT_EQ(line->GetFontSizeText(), QStringLiteral("3000"));

    // "自定义..." of the line width: the dialog stays open on a width out of range.
    frame->m_popupRunner = [](QMenu &menu, QPoint) { return menu.actions().last(); };
    const struct
    {
        const char *text;
        const char *message;
    } widths[] = {
        {"3000.01", "请输入一个介于 0 和 3000 之间的数。"}, {"5000", "请输入一个介于 0 和 3000 之间的数。"},
        {"1e9", "请输入一个介于 0 和 3000 之间的数。"},     {"-0.5", "请输入一个介于 0 和 3000 之间的数。"},
        {"nan", "请输入一个数字。"},                         {"inf", "请输入一个数字。"},
    };
    // The message depends on the kind of error: a number outside the range names the limits, while
    // nan and inf count as no number at all. The font size box treats those two as out of range
    // instead.
    for (const auto &w : widths) {
        TestEnv::prompter().clear();
        bool stayedOpen = false;
        // The dialog checks the width in accept(), so a result other than Accepted means that it
        // stayed open. The lambda refers to variables of this pass of the loop and is replaced
        // before it could run after them.
        frame->m_dialogRunner = [&](QDialog &d) {
            d.findChild<QLineEdit *>()->setText(QString::fromUtf8(w.text));
            d.accept();
            stayedOpen = d.result() != QDialog::Accepted;
            return int(QDialog::Rejected);   // then cancelled
        };
        frame->Command(ID_PT_LINE_WIDTH)->trigger();
        EXPECT_TRUE(stayedOpen) << w.text;
        EXPECT_EQ(TestEnv::prompter().messages(), QStringList{QString::fromUtf8(w.message)}) << w.text;
        EXPECT_EQ(rect->GetPenWidth(), 0.0f) << w.text;
    }
    frame->m_dialogRunner = [](QDialog &d) {
        d.findChild<QLineEdit *>()->setText(QStringLiteral("3000"));
        d.accept();
        return d.result();
    };
    frame->Command(ID_PT_LINE_WIDTH)->trigger();
    EXPECT_EQ(rect->GetPenWidth(), 3000.0f);
    EXPECT_EQ(line->GetPenWidth(), 3000.0f);

    // The arrow keys move the selection as one until its first object meets the limit.
    const int depth = doc->UndoDepth();
    view->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view, Qt::Key_Up);
    // The line's right end has 0.3 mm left, so the first press to the right moves both objects by
    // 0.3 and the next two do nothing. Upwards the rectangle has 1 mm left and uses it in two
    // presses, taking the line from 2990 to 2989.
    EXPECT_FLOAT_EQ(rect->x, 2999.3f);
    EXPECT_FLOAT_EQ(line->x2, 3000.0f);
    // Both ends moved by the same amount: stopping at the limit must not shorten the line.
    EXPECT_NEAR(line->x2 - line->x1, 9.7, 1e-3);
    EXPECT_FLOAT_EQ(rect->y, -3000.0f);
    EXPECT_FLOAT_EQ(line->y1, 2989.0f);
    EXPECT_EQ(doc->UndoDepth(), depth + 3);   // one step right, two up: the rest moved nothing

    // Aligning and sizing alike hold every size and position too.
    auto ownedWide = std::make_unique<CPTRect>();
    CPTRect *wide = ownedWide.get();
    // The limit holds for the position and the size separately, so a rectangle may start at 2990,
    // be 3000 wide and reach 5990. A line stores its two ends, and there each end is limited.
    wide->SetBoundsXYWH(2990, 100, 3000, 10, 0);
    doc->m_objects.push_back(std::move(ownedWide));
    CPTRect *narrow = addRect(*frame, 0, 200);
    CPTRect *sized = addRect(*frame, 0, 300);
    doc->m_selection = {wide, narrow};
    frame->Command(ID_PT_ALIGN_LEFT + 1)->trigger();   // right edges alike: x would be 5970
    // The right edge at 5990 less the width of 20 would give 5970. The position is cut to 3000 and
    // the width stays as it was.
    EXPECT_EQ(narrow->x, 3000.0f);
    EXPECT_EQ(narrow->width, 20.0f);
    doc->m_selection = {line, sized};
    // Both ends are within the limit, but they lie 5980 apart. A rectangle given this size stores
    // it as its width, so it has to be cut to 3000.
    line->SetBounds(QRectF(-2990, 0, 5980, 0), 0);
    frame->Command(ID_PT_SAME_SIZE)->trigger();   // a width of 5980
    EXPECT_EQ(sized->width, 3000.0f);
    EXPECT_EQ(sized->height, 0.0f);

    // The mouse, at a zoom where the whole page shows: the right side of a long box dragged
    // out far beyond the page makes it 3000 mm wide, and the box moved far to the right by
    // its border stops at 3000 mm.
    view->SetZoomText(QStringLiteral("1%"));
    view->SetScrollPos(QPoint(0, 0));
    auto ownedLong = std::make_unique<CPTRect>();
    CPTRect *longBox = ownedLong.get();
    longBox->SetBoundsXYWH(1000, 1000, 1900, 1000, 0);
    doc->m_objects.push_back(std::move(ownedLong));
    view->Select(longBox, true);
    // Drags from a point of the page to the right by some pixels; false when it grabbed nothing.
    const auto dragRight = [view](QPointF fromMm, int pixels) {
        view->Redraw();
        const QPoint from = view->PageToClient(fromMm).toPoint();
        WidgetInput::Press(view->viewport(), from);
        // Read between press and release, as tracking ends with the release. Without this check a
        // press that missed the box would show up only as a wrong size later.
        const bool tracking = view->IsTracking();
        WidgetInput::Move(view->viewport(), from + QPoint(pixels, 0));
        WidgetInput::Release(view->viewport(), from + QPoint(pixels, 0));
        return tracking;
    };
    // The handle is in the middle of the right side, at 1000 + 1900 across and 1500 down. 80
    // pixels are about 2117 mm, so the width would be 4017 and stops at 3000 with the left side in
    // place.
    ASSERT_TRUE(dragRight(QPointF(2900, 1500), 80));   // the right side's handle
    EXPECT_EQ(longBox->x, 1000.0f);
    EXPECT_EQ(longBox->width, 3000.0f);
    // 1200 down is on the left border but away from the handles at 1000, 1500 and 2000, so the
    // drag moves the box and does not resize it. 200 pixels are about 5292 mm, far past the limit.
    ASSERT_TRUE(dragRight(QPointF(1000, 1200), 200));   // the left border
    EXPECT_EQ(longBox->x, 3000.0f);
    EXPECT_EQ(longBox->width, 3000.0f);
    EXPECT_EQ(longBox->height, 1000.0f);

    // Saved, then opened again in the designer as it was.
    std::vector<QRectF> bounds;
    // The bounds are copied now, because the reset below destroys the document along with the
    // frame.
    for (const auto &object : doc->m_objects)
        bounds.push_back(object->GetBounds());
    TestEnv::prompter().clear();
    TestEnv::prompter().answerFile(path);
    ASSERT_TRUE(frame->Save());
    frame.reset();
    auto reopened = open(path);
    EXPECT_TRUE(reopened->IsOpen());
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList());
    CPTDoc *again = reopened->Document();
    ASSERT_EQ(again->m_objects.size(), bounds.size());
    // The comparison is exact: saving and reading may not round a coordinate, not even at the
    // limits.
    for (size_t i = 0; i < bounds.size(); ++i)
        EXPECT_EQ(again->m_objects[i]->GetBounds(), bounds[i]) << i;
    EXPECT_EQ(again->m_objects[0]->GetFontSizeText(), QStringLiteral("3000"));
    EXPECT_EQ(again->m_objects[0]->GetPenWidth(), 3000.0f);
}

// A picture larger than a template's 3000 mm keeps its shape at that size.
TEST_F(DesignerFrameTest, AHugePictureIsScaledToWhatATemplateHolds)
{
    auto frame = open();
    // One bit a pixel keeps this very wide picture small in memory. At the usual 20 pixels to a
    // millimetre it would be 3200 mm wide, beyond the 3000 allowed.
    QImage image(64000, 20, QImage::Format_Mono);
    image.fill(0);
    const QString picture = dir.filePath("wide.png");
    ASSERT_TRUE(image.save(picture));
    TestEnv::prompter().answerFile(picture);
    frame->OnInsertImage();
    CPTDoc *doc = frame->Document();
    ASSERT_EQ(doc->m_objects.size(), 1u);
    const QRectF bounds = doc->m_objects[0]->GetBounds();
    EXPECT_NEAR(bounds.width(), 3000, 1e-3);
    EXPECT_NEAR(bounds.height(), 0.9375, 1e-6);   // 20 pixels at 3000 mm for 64000
    EXPECT_TRUE(doc->m_objects[0]->HasValuesInRange());
}

TEST_F(DesignerFrameTest, RenderingOfTheDesigner)
{
    auto frame = open();
    CPTDoc *doc = frame->Document();
    struct Kind
    {
        std::function<void(PTObjectList &, const QString &, float, float)> make;
        const char *label;
        float x, y;
    };
    // The objects are collected in a list of their own, in the form the creating functions fill,
    // and moved into the document afterwards.
    PTObjectList objects;
    CreateInfoItemObjects(objects, QStringLiteral("姓名"), 15, 15);
    CreateResultItemObjects(objects, QStringLiteral("红细胞压积"), 15, 25);
    CreateViscObjects(objects, QStringLiteral("全血粘度1"), 15, 35);
    CreateChartObject(objects, QStringLiteral("粘度曲线"), 110, 15);
    CreateComNameObject(objects, QString(), 15, 60);
    CreateAnalyseResultObjects(objects, QStringLiteral("分析结果"), 15, 75);
    CreatePrintTimeObjects(objects, QString(), 15, 100);
    auto line = std::make_unique<CPTLine>();
    line->SetBounds(QRectF(10, 120, 180, 0), 0);
    objects.push_back(std::move(line));
    auto ellipse = std::make_unique<CPTCircle>();
    ellipse->SetBounds(QRectF(120, 130, 40, 20), 0);
    objects.push_back(std::move(ellipse));
    auto label = std::make_unique<CPTLabel>();
    label->SetBounds(QRectF(15, 130, 80, 10), 0);
    label->SetText(QStringLiteral("血液流变学检测报告"));
    objects.push_back(std::move(label));
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(QColor(255, 200, 120));
    auto image = std::make_unique<CPTImage>();
    image->SetPicture(picture);
    image->SetBounds(QRectF(120, 155, 24, 12), 0);
    objects.push_back(std::move(image));
    auto rect = std::make_unique<CPTRect>();
    rect->SetBounds(QRectF(10, 160, 60, 20), 0);
    objects.push_back(std::move(rect));
    for (auto &o : objects)
        doc->m_objects.push_back(std::move(o));
    // Counted from the end, since some of the creating functions add several objects: the last is
    // the rectangle, the fifth from the end the line and the fourth the ellipse.
    doc->m_selection = {doc->m_objects[doc->m_objects.size() - 1].get(), doc->m_objects[doc->m_objects.size() - 5].get(),
                        doc->m_objects[doc->m_objects.size() - 4].get()};
    frame->View()->SetZoomText(QStringLiteral("100%"));
    frame->View()->SetScrollPos(QPoint(60, 60));
    frame->UpdateCommandUI();
    frame->grab().save(RenderingPath("designer-window.png"));
    // The pictures are for looking at. What is checked is that the view has painted into its back
    // buffer.
    EXPECT_FALSE(frame->View()->BackBuffer().isNull());
}

TEST_F(DesignerFrameTest, ClosingAModifiedTemplateAsksToSave)
{
    auto frame = open();
    CPTRect *rect = addRect(*frame, 10, 10);
    frame->Document()->m_selection = {rect};
    // The rectangle was added without a command, so it is this colour change that makes the
    // document modified and brings up the question.
    frame->SetFillColor(0xFF);
    // Cancel keeps the window open with its changes, so the same frame can be closed again with
    // the answer No.
    TestEnv::prompter().answer(IDCANCEL);
    EXPECT_FALSE(frame->close());
    TestEnv::prompter().answer(IDNO);
    EXPECT_TRUE(frame->close());
}

TEST_F(DesignerFrameTest, PaletteColourGoesToTheSelection)
{
    auto frame = open();
    CPTRect *rect = addRect(*frame, 10, 10);
    frame->Document()->m_selection = {rect};
    auto *fill = frame->findChild<QToolButton *>(QString::number(ID_PT_FILL_COLOR));
    ASSERT_TRUE(fill);
    // The swatches are buttons inside the menu of the fill button, found by object name, so the
    // menu need not be opened.
    auto *swatch = fill->menu()->findChild<QToolButton *>(QStringLiteral("colour3"));
    ASSERT_TRUE(swatch);
    swatch->click();
    EXPECT_EQ(rect->GetFillColor(), 0x7D491Fu);   // RGB 1F497D as COLORREF
    EXPECT_EQ(frame->GetDefaults().fillColor, 0x7D491Fu);
    // "其它" opens the colour dialog; cancelling it changes nothing.
    frame->m_dialogRunner = [](QDialog &) { return int(QDialog::Rejected); };
    fill->menu()->findChild<QToolButton *>(QStringLiteral("other"))->click();
    EXPECT_EQ(rect->GetFillColor(), 0x7D491Fu);
    EXPECT_EQ(frame->Document()->UndoDepth(), 1);
}

// On a 1400x900 screen the numbers of both rulers stand along the outer edge: no number
// reaches into the part of the band that the shorter ticks between them cover.
TEST_F(DesignerFrameTest, RulerNumbersStandClearOfTheTicks)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    // Built here and not by open(), which would give the window a fixed size instead of filling
    // the screen.
    auto frame = std::make_unique<CPTFrame>(QString(), &library, nullptr, 0.2646f);
    frame->showMaximized();
    // The picture is valid only once the window is on the screen and its pending layout and paint
    // events are done.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QCoreApplication::processEvents();
    CPTView *view = frame->View();
    const int r = view->RulerSize();
    ASSERT_EQ(r, CPTView::kRulerSize);
    const QImage picture = view->viewport()->grab().toImage();
    const auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
    // Along each band: a place where a tick crosses is dark at the inner edge; elsewhere
    // the numbers' ink lies in the outer half and nothing in the inner third.
    for (bool left : {true, false}) {
        const int length = left ? picture.height() : picture.width();
        int numbers = 0, crossing = 0;
        // Starts behind the corner where the two rulers meet, as ink there belongs to neither
        // band.
        for (int along = r + 1; along < length; ++along) {
            const auto at = [&](int across) { return left ? dark(across, along) : dark(along, across); };
            // A tick that reaches the inner edge is dark here, and the whole position is skipped,
            // or its ink would be counted as part of a number.
            if (at(r - 2))
                continue;
            // Were the band 24 pixels wide, the outer part counted would be 1 to 11 and the inner
            // part 16 to 22. The pixels between are left out, so a number may reach slightly past
            // the middle.
            for (int across = 1; across < r / 2; ++across)
                numbers += at(across);
            for (int across = 2 * r / 3; across <= r - 2; ++across)
                crossing += at(across);
        }
        // Without this an empty ruler would pass, since no ink at all also means none in the inner
        // third.
        EXPECT_GT(numbers, 20) << (left ? "left" : "top");
        EXPECT_EQ(crossing, 0) << (left ? "left" : "top");
    }
    EXPECT_TRUE(SaveRendering(*frame, QStringLiteral("designer-rulers")));
}
