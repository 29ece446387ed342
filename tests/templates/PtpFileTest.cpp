// The ".ptp" file byte for byte: golden bytes built by hand, files of every class saved
// back unchanged, and damaged or refused files that leave no document.
#include "TemplateFixture.h"

#include "platform/CArchive.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace {

// The header takes 256 bytes of text and a 4-byte version, the page settings 16 bytes, which makes
// 276. The two zero counts, for objects and for selection, bring it to 280.
Bytes EmptyTemplate()
{
    Bytes b;
    b.header().page().u16(0).u16(0);
    return b;
}

} // namespace

TEST(PtpFileTest, EmptyTemplateIs280Bytes)
{
    CPTDoc doc;
    const QByteArray bytes = Store(doc);
    EXPECT_EQ(bytes.size(), 280);
    EXPECT_EQ(bytes, EmptyTemplate().bytes());
}

TEST(PtpFileTest, RectLabelRectWithTheLabelSelected)
{
    CPTDoc doc;
    auto rect = std::make_unique<CPTRect>();
    rect->SetBoundsXYWH(10, 20, 30, 40, 0);
    auto label = std::make_unique<CPTLabel>();
    label->SetBoundsXYWH(1, 2, 3, 4, 0);
    label->SetText(QStringLiteral("姓名:"));
    auto second = std::make_unique<CPTRect>();
    // The selection holds plain pointers to objects that m_objects owns. The pointer is taken
    // before the move below and stays valid, since moving a unique_ptr does not move its object.
    doc.m_selection.push_back(label.get());
    doc.m_objects.push_back(std::move(rect));
    doc.m_objects.push_back(std::move(label));
    doc.m_objects.push_back(std::move(second));

    Bytes expected;
    expected.header().page().u16(3);
    expected.newClass("CPTRect").attributes().box(10, 20, 30, 40);
    expected.newClass("CPTLabel").attributes().box(1, 2, 3, 4).str(Gbk::encode(QStringLiteral("姓名:")));
    // A class already written is referred to by its number with the top bit set. CPTRect was the
    // first entry in the archive, so its tag is 0x8001.
    expected.u16(0x8001).attributes().box(0, 0, 0, 0);
    // Classes and objects share one numbering: CPTRect is 1, the first rectangle 2, CPTLabel 3 and
    // the label 4. The selection is its count followed by such object numbers.
    expected.u16(1).u16(0x0004);
    EXPECT_EQ(Store(doc), expected.bytes());
}

TEST(PtpFileTest, SecondFieldOfAClassIs0x8001)
{
    CPTDoc doc;
    PTObjectList list;
    CreateViscObjects(list, QStringLiteral("全血粘度1"), 0, 0);   // three classes
    auto first = std::make_unique<CPTFieldValue>();
    first->SetItemName(QStringLiteral("血沉"));
    auto second = std::make_unique<CPTFieldValue>();
    doc.m_objects.push_back(std::move(first));
    doc.m_objects.push_back(std::move(second));
    const QByteArray bytes = Store(doc);
    // The class name is written with the first object alone; the second carries just the tag.
    EXPECT_EQ(bytes.count("CPTFieldValue"), 1);
    Bytes tail;
    // The last u16 is the empty selection that closes the file. The two empty strings before it
    // are the field's text and item name.
    tail.u16(0x8001).attributes().box(0, 0, 0, 0).str("").str("").u16(0);
    EXPECT_TRUE(bytes.endsWith(tail.bytes()));
}

// Up to 254 the length is a single byte. From 255 a byte FF and a 16-bit length follow, and from
// 0xFFFE the 16 bits are FFFF and a 32-bit length comes after them. Numbers are stored low byte
// first, so 255 gives FF FF 00. The cases sit on both sides of each change.
TEST(PtpFileTest, StringLengthForms)
{
    struct Case
    {
        int length;
        // The prefixes contain zero bytes, so they are built with an explicit size; a plain
        // literal would end at the first zero.
        QByteArray prefix;
    };
    const Case cases[] = {
        {0, QByteArray("\x00", 1)},
        {254, QByteArray("\xFE", 1)},
        {255, QByteArray("\xFF\xFF\x00", 3)},
        {0xFFFD, QByteArray("\xFF\xFD\xFF", 3)},
        {0xFFFE, QByteArray("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const Case &c : cases) {
        CPTLabel label;
        label.SetTextBytes(QByteArray(c.length, 'a'));
        QByteArray out;
        {
            // Given a pointer the archive writes, given the bytes themselves it reads. The block
            // ends the writing archive before its output is examined.
            CArchive ar(&out);
            label.Serialize(ar);
        }
        // Serialize writes no class tag, so the record begins with 200 bytes of attributes and 16
        // of box. The string's length therefore starts at 216.
        EXPECT_EQ(out.mid(216, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(out.size(), 216 + c.prefix.size() + c.length) << c.length;
        CPTLabel back;
        CArchive in(out);
        back.Serialize(in);
        EXPECT_EQ(back.TextBytes().size(), c.length);
    }
}

TEST(PtpFileTest, HandBuiltFileOfEveryClassSavesBackByteForByte)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");   // not a JPEG: the bytes must still come back as they were

    // Text that was decoded and encoded again would change these bytes, so a match at the end
    // shows that the stored bytes themselves are kept.
    const QByteArray oddGbk("\x81\x30\xFF\xB0\xA1", 5);   // bytes GBK does not decode cleanly
    Bytes b;
    // Header text with other bytes after its terminator, version 0.
    const QByteArray magic = Gbk::encode(QStringLiteral("Lumet系统打印模板文件"));
    // The terminator and the four letters of "junk" make the 5 that is subtracted, which keeps the
    // text field at 256 bytes.
    b.raw(magic).u8(0).raw("junk").zeros(256 - int(magic.size()) - 5).i32(0);
    b.u16(2).u16(0).u16(1000).u16(2000).f32(100).f32(200);
    const char *texts[] = {"CPTTextBase", "CPTLabel", "CPTAnalyseResult", "CPTComName", "CPTPrintTime"};
    const char *fields[] = {"CPTFieldValue", "CPTFieldNormal", "CPTFieldUnit", "CPTFieldShearRate",
                            "CPTFieldVisc", "CPTFieldViscNormal", "CPTFieldChart"};
    // CPTBase, CPTLine, CPTCircle and CPTImage, then five texts, seven fields and a closing
    // CPTRect: 17 objects.
    b.u16(4 + 5 + 7 + 1);
    // A face with bytes after its terminator, and versions other than 1 in the records.
    QByteArray face(128, '\0');
    face[0] = 'A';
    face[4] = 'Z';
    b.newClass("CPTBase").i32(7).f32(9).i32(0).i32(3).u32(0).raw(face).i32(0).f32(0).u32(0).i32(0).i32(0).i32(0)
        .i32(2).u32(0xFFFFFFFF).i32(-1).i32(1).i32(1).i32(0x4000).i32(0);
    b.newClass("CPTLine").attributes().f32(50).f32(10).f32(40).f32(0);
    b.newClass("CPTCircle").attributes(QStringLiteral("宋体"), 0xFFFFFFFF).box(1, 2, 3, 4);
    // The picture is its length in bytes followed by the file data as it stands.
    b.newClass("CPTImage").attributes().box(5, 6, 7, 8).u32(quint32(png.size())).raw(png);
    for (const char *cls : texts)
        b.newClass(cls).attributes().box(1, 1, 1, 1).str(oddGbk);
    for (const char *cls : fields)
        b.newClass(cls).attributes().box(2, 2, 2, 2).str("12345").str(Gbk::encode(QStringLiteral("全血粘度2")));
    b.newClass("CPTRect").attributes().box(0, 0, 10, 10);
    // Each new class uses up two numbers, one for itself and one for its object. The line is
    // therefore 4, the circle 6 and the CPTImage 8, so these references select the line and the
    // picture.
    b.u16(2).u16(4).u16(8);   // the line and the circle selected

    CPTDoc doc;
    Load(doc, b);
    ASSERT_EQ(doc.m_objects.size(), 17u);
    ASSERT_EQ(doc.m_selection.size(), 2u);
    EXPECT_EQ(doc.m_selection[0], doc.m_objects[1].get());
    EXPECT_EQ(doc.m_paperWidth, 1000);
    EXPECT_EQ(doc.m_objects[2]->GetFaceName(), QStringLiteral("宋体"));
    auto *image = dynamic_cast<CPTImage *>(doc.m_objects[3].get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Picture().size(), QSize(8, 6));
    // Four shapes and five texts come first, so index 9 is the first field, the CPTFieldValue. Its
    // item name is the second string of the record.
    EXPECT_EQ(dynamic_cast<CPTFieldValue *>(doc.m_objects[9].get())->GetItemName(), QStringLiteral("全血粘度2"));
    // The decisive check: header, versions, stray bytes, picture and selection all have to come
    // back from one load and save.
    EXPECT_EQ(Store(doc), b.bytes());
}

// Older version numbers are accepted, even a negative one; the next test shows that 2 is refused.
TEST(PtpFileTest, VersionsZeroAndNegativeRead)
{
    for (qint32 version : {0, -1}) {
        Bytes b;
        b.header(version).page().u16(0).u16(0);
        CPTDoc doc;
        EXPECT_NO_THROW(Load(doc, b)) << version;
    }
}

TEST(PtpFileTest, RefusedFilesGiveTheirMessageAndNoDocument)
{
    QTemporaryDir dir;
    CPTDocTemplate library(dir.path() + "/");
    Bytes newer;
    newer.header(2).page().u16(0).u16(0);
    Bytes wrongMagic;
    // 5 letters and 251 zeros fill the 256 bytes, and the version is valid. Only the text is
    // wrong, which shows that its beginning alone is not enough.
    wrongMagic.raw("Lumet").zeros(251).i32(1).page().u16(0).u16(0);
    WriteFile(dir.filePath("Newer.ptp"), newer);
    WriteFile(dir.filePath("Wrong.ptp"), wrongMagic);
    library.RefreshTemplateList();

    auto &prompter = TestEnv::prompter();
    EXPECT_EQ(library.LoadTemplateByName("Newer"), nullptr);
    EXPECT_EQ(library.LoadTemplateByName("Wrong"), nullptr);
    // One message per refused file, in the order of loading.
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("这是一个高版本的模板, 请先升级软件."),
                                               QStringLiteral("这不是一个有效的打印模板文件!")}));
    // The refused file is left exactly as it was.
    QFile file(dir.filePath("Newer.ptp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), newer.bytes());
}

TEST(PtpFileTest, DamagedFilesFailAndLeaveTheDocumentEmpty)
{
    Bytes rect;
    rect.newClass("CPTRect").attributes().box(0, 0, 1, 1);
    // The empty template without its two counts, so that each case can append its own object list
    // and selection.
    const QByteArray head = EmptyTemplate().bytes().left(276);
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // In the cases with a rectangle, 1 is the class CPTRect and 2 the object. A 2 in the object
    // list would thus name an object that is already there, and a 1 in the selection names a class
    // where an object is needed. The picture claims 1000 bytes but has two.
    const Case cases[] = {
        {"null tag", Bytes().raw(head).u16(1).u16(0).u16(0)},
        {"unknown class", Bytes().raw(head).u16(1).newClass("CUser").attributes().u16(0)},
        {"class not a template class", Bytes().raw(head).u16(1).newClass("CObject").u16(0)},
        {"reference in the object list", Bytes().raw(head).u16(2).raw(rect).u16(2).u16(0)},
        {"new object in the selection", Bytes().raw(head).u16(1).raw(rect).u16(1).u16(0x8001).attributes().box(0, 0, 1, 1)},
        {"reference to a class", Bytes().raw(head).u16(1).raw(rect).u16(1).u16(1)},
        {"null in the selection", Bytes().raw(head).u16(1).raw(rect).u16(1).u16(0)},
        {"picture past the end", Bytes().raw(head).u16(1).newClass("CPTImage").attributes().box(0, 0, 1, 1).u32(1000).raw("xx")},
        {"truncated record", Bytes().raw(head).u16(1).raw(rect.bytes().left(100))},
        {"class name of 64", Bytes().raw(head).u16(1).u16(0xFFFF).u16(1).u16(64).raw(QByteArray(64, 'C'))},
    };
    for (const Case &c : cases) {
        CPTDoc doc;
        // An object from before the load shows that a failed load clears the document and does not
        // merely add nothing.
        doc.m_objects.push_back(std::make_unique<CPTRect>());
        EXPECT_THROW(Load(doc, c.bytes), CArchiveException) << c.what;
        EXPECT_TRUE(doc.m_objects.empty()) << c.what;
        EXPECT_TRUE(doc.m_selection.empty()) << c.what;
    }
}

TEST(PtpFileTest, SaveGoesThroughATemporaryFileAndKeepsThePreviousOnFailure)
{
    QTemporaryDir dir;
    CPTDoc doc;
    doc.m_objects.push_back(std::make_unique<CPTRect>());
    const QString path = dir.filePath("A.ptp");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The temporary file must be gone after a successful save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"A.ptp"});

    // The document now differs from the saved file, so a failed save that touched the old file
    // would show up when it is read back.
    doc.m_objects.clear();
    // A file where its folder should be: the save cannot even start.
    EXPECT_FALSE(doc.OnSaveDocument(path + "/B.ptp"));
    EXPECT_EQ(TestEnv::prompter().messages().size(), 1);
    CPTDoc back;
    EXPECT_TRUE(back.OnOpenDocument(path));
    // The rectangle of the first save is still there.
    EXPECT_EQ(back.m_objects.size(), 1u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"A.ptp"});
}

// The form has a count and the objects, without header, page settings or selection.
TEST(PtpFileTest, ClipboardFormIsTheObjectListAlone)
{
    CPTLabel label;
    label.SetText(QStringLiteral("A"));
    CPTLabel other;
    QByteArray out;
    {
        CArchive ar(&out, &TemplateClassRegistry());
        // The list is passed as plain pointers, so the labels stay with the caller, while
        // ReadObjectList returns new objects that the result owns.
        CPTDoc::WriteObjectList(ar, {&label, &other});
    }
    EXPECT_EQ(out, Bytes().u16(2).newClass("CPTLabel").attributes().box(0, 0, 0, 0).str("A")
                       .u16(0x8001).attributes().box(0, 0, 0, 0).str("").bytes());
    CArchive in(out, &TemplateClassRegistry());
    const PTObjectList back = CPTDoc::ReadObjectList(in);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->GetText(), QStringLiteral("A"));
}

TEST(PtpFileTest, NewTemplateKeepsThePageSettingsOfTheLast)
{
    CPTDoc doc;
    Bytes b;
    // The page settings are orientation 2, paper size 0, paper 1000 by 2000 and page 100 by 200.
    // They differ from a mere reset, so the checks below can tell whether OnNewDocument kept them.
    b.header().u16(2).u16(0).u16(1000).u16(2000).f32(100).f32(200).u16(1).newClass("CPTRect").attributes()
        .box(0, 0, 1, 1).u16(0);
    Load(doc, b);
    ASSERT_EQ(doc.m_objects.size(), 1u);
    doc.OnNewDocument();
    EXPECT_TRUE(doc.m_objects.empty());
    EXPECT_EQ(doc.m_orientation, 2);
    EXPECT_EQ(doc.m_paperLength, 2000);
    EXPECT_EQ(doc.m_pageWidth, 100.0f);
}
