/*
 * Tests write values and object graphs into a byte array, compare the result with hand-built hex,
 * then open a second archive on those bytes and expect the same content back. Others start from
 * bytes alone, to check the UTF-16 form, an older schema and the error cause that each kind of
 * damage raises. The object tests hand testClasses() to the archive, so that a stored class name
 * can be turned into an object. Classes and objects share one running number within an archive,
 * and the expected references depend on it.
 */
#include "ArchiveTestClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The floats pass through CArchive itself, so these bytes cannot reveal a wrong float layout;
// NumbersAreLittleEndianWhateverTheirWidth pins that layout with literal hex.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    CArchive ar(&out, &testClasses());
    for (float v : values)
        ar << v;
    return out;
}

// Only x differs between rectangles, so x alone tells which one came back from an archive.
std::unique_ptr<CPTRect> rect(float x)
{
    auto r = std::make_unique<CPTRect>();
    r->x = x;
    r->y = 2;
    r->width = 3;
    r->height = 4;
    return r;
}

} // namespace

// A rectangle, a label and a second rectangle, with the label selected: the class names
// are written once, the second rectangle names its class by number, the selection is a
// reference alone.
TEST(Archive, WritesAndReadsTheTemplateObjectListExample)
{
    std::vector<std::unique_ptr<CObject>> objects;
    objects.push_back(rect(1));
    auto label = std::make_unique<CPTLabel>();
    label->x = 5;
    label->text = QString::fromUtf8("科别");
    // Moving the unique_ptr into the list leaves the label at the same address, so this pointer
    // stays valid for the selection.
    CPTLabel *selected = label.get();
    objects.push_back(std::move(label));
    objects.push_back(rect(7));

    QByteArray bytes;
    {
        // Both lists go through one archive because the numbering runs on from the first to the
        // second; in a separate archive the selection could not refer back to the label.
        CArchive ar(&bytes, &testClasses());
        ar.WriteObjectList(objects);
        ar.WriteObjectList(std::vector<CObject *> {selected});
    }

    // The first rectangle's class takes number 1 and the rectangle 2, the label's class 3 and the
    // label 4. The second rectangle therefore starts with 0x8001, class 1 with the top bit set,
    // and the selection is a count of one followed by 0x0004. A new class is 0xFFFF, its schema,
    // the name length and the name. The label's text is four GBK bytes behind a length byte.
    const QByteArray expected = hex("0300") + hex("ffff01000700") + "CPTRect" + floats({1, 2, 3, 4})
        + hex("ffff01000800") + "CPTLabel" + floats({5, 0, 0, 0}) + hex("04bfc6b1f0")
        + hex("0180") + floats({7, 2, 3, 4}) + hex("0100") + hex("0400");
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    CArchive in(bytes, &testClasses());
    auto list = in.ReadObjectList<CObject>();
    auto selection = in.ReadObjectRefList<CObject>();
    EXPECT_EQ(in.remaining(), 0);
    ASSERT_EQ(list.size(), 3u);
    ASSERT_EQ(selection.size(), 1u);
    // The reference list owns nothing: it must yield the very object that the first list holds,
    // not a copy.
    EXPECT_EQ(selection[0], list[1].get());
    EXPECT_EQ(list[0]->GetRuntimeClass(), RUNTIME_CLASS(CPTRect));
    EXPECT_EQ(static_cast<CPTRect *>(list[2].get())->x, 7.0f);
    EXPECT_EQ(static_cast<CPTLabel *>(list[1].get())->text, QString::fromUtf8("科别"));
}

// The values are chosen to expose sign and byte order: -2 is fe followed by ff bytes at every
// integer width, while 0x1234 and the longer patterns show the low byte first. All are exact in
// binary, so the read values can be compared for equality.
TEST(Archive, NumbersAreLittleEndianWhateverTheirWidth)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        ar << qint8(-2) << quint8(0xAB) << qint16(-2) << quint16(0x1234) << qint32(-2) << quint32(0x12345678)
           << qint64(-2) << quint64(0x0102030405060708ull) << 1.5f << -2.0;
        // A BOOL takes four bytes, unlike a C++ bool.
        ar.WriteBOOL(true);
    }
    EXPECT_EQ(bytes.toHex(), QByteArray("feab" "feff" "3412" "feffffff" "78563412" "feffffffffffffff"
                                        "0807060504030201" "0000c03f" "00000000000000c0" "01000000"));
    CArchive ar(bytes);
    qint8 a; quint8 b; qint16 c; quint16 d; qint32 e; quint32 f; qint64 g; quint64 h; float i; double j;
    ar >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j;
    EXPECT_EQ(std::tuple(a, b, c, d, e, f, g, h, i, j),
              std::tuple(qint8(-2), quint8(0xAB), qint16(-2), quint16(0x1234), -2, 0x12345678u, qint64(-2),
                         0x0102030405060708ull, 1.5f, -2.0));
    EXPECT_TRUE(ar.ReadBOOL());
}

TEST(Archive, CountsUseSixteenBitsBelow0xFFFF)
{
    struct Case { quint32 count; const char *bytes; };
    // 0xFFFF announces the 32-bit form, so a count of exactly 0xFFFF already needs it; 0xFFFE is
    // the last short one. 70000 is 0x11170, written as 70 11 01 00 after the marker.
    for (const Case &c : {Case {0, "0000"}, Case {0xFFFE, "feff"}, Case {0xFFFF, "ffffffff0000"},
                          Case {70000, "ffff70110100"}}) {
        QByteArray bytes;
        CArchive(&bytes).WriteCount(c.count);
        EXPECT_EQ(bytes.toHex(), QByteArray(c.bytes)) << c.count;
        bytes.append(QByteArray(c.count, 'x'));   // the elements the count promises
        EXPECT_EQ(CArchive(bytes).ReadCount(1), c.count);
    }
}

TEST(Archive, StringLengthsTakeOneThreeOrSevenBytes)
{
    struct Case { int length; const char *prefix; };
    // A byte 0xFF leads to a 16-bit length, and 0xFFFF there leads to a 32-bit one. 254 is thus
    // the last one-byte length. The 16-bit form stops at 65533 because 0xFFFE in that place marks
    // UTF-16, so 65534 already takes seven bytes.
    for (const Case &c : {Case {0, "00"}, Case {254, "fe"}, Case {255, "ffff00"}, Case {65533, "fffdff"},
                          Case {65534, "fffffffeff0000"}, Case {65535, "ffffffffff0000"},
                          Case {65536, "ffffff00000100"}}) {
        const QString text(c.length, QChar('a'));
        QByteArray bytes;
        CArchive(&bytes).WriteString(text);
        const QByteArray prefix = hex(c.prefix);
        EXPECT_EQ(bytes.left(prefix.size()).toHex(), prefix.toHex()) << c.length;
        EXPECT_EQ(bytes.size(), prefix.size() + c.length) << c.length;
        CArchive in(bytes);
        EXPECT_EQ(in.ReadString(), text) << c.length;
        EXPECT_EQ(in.remaining(), 0) << c.length;
    }
}

TEST(Archive, ReadsUtf16StringsAsTheTextGbkCanHold)
{
    // 0xFF 0xFFFE marks UTF-16; the length starts again: "科A", then 300 'b' in the long form,
    // then a character GBK lacks, which becomes '?' as it would in an 8-bit text.
    QByteArray bytes = hex("fffeff02d179" "4100");
    // 300 is 0x012C, too long for one byte, so after the marker comes 0xFF and the 16-bit length.
    // The length counts UTF-16 units, not bytes: 600 bytes follow.
    bytes += hex("fffeffff2c01");
    for (int i = 0; i < 300; ++i)
        bytes += hex("6200");
    bytes += hex("fffeff0203d83dde");   // U+1F600 as a surrogate pair: two code units
    CArchive ar(bytes);
    EXPECT_EQ(ar.ReadString(), QString::fromUtf8("科A"));
    EXPECT_EQ(ar.ReadString(), QString(300, QChar('b')));
    // The two code units form one character, so they give a single question mark, not two.
    EXPECT_EQ(ar.ReadString(), QString("?"));
    EXPECT_EQ(ar.remaining(), 0);
}

TEST(Archive, EightBitStringsWithBytesGbkCannotReadReadAsTheyWillBeStored)
{
    // 0xFF is no GBK byte; a lead byte without its trail ends the text.
    CArchive ar(hex("03" "41ff42" "02" "43b0"));
    const QString first = ar.ReadString();
    EXPECT_EQ(first, QString("A?B"));
    EXPECT_EQ(ar.ReadString(), QString("C?"));
    // Once replaced, the text must be stable: storing it and reading it again changes nothing
    // further.
    QByteArray stored;
    {
        CArchive out(&stored);
        out.WriteString(first);
    }
    EXPECT_EQ(CArchive(stored).ReadString(), first);
}

TEST(Archive, StringArraysAndStringMapsKeepTheirElements)
{
    const QStringList columns {QString::fromUtf8("序号"), QString::fromUtf8("姓名"), QString()};
    std::map<QString, std::unique_ptr<CPTLabel>> map;
    map[QString::fromUtf8("ADMIN")] = std::make_unique<CPTLabel>();
    map[QString::fromUtf8("ADMIN")]->text = QString::fromUtf8("admin");
    map[QString::fromUtf8("TOM")] = std::make_unique<CPTLabel>();

    QByteArray bytes;
    {
        CArchive ar(&bytes, &testClasses());
        ar.WriteStringArray(columns);
        ar.WriteStringMap(map);
    }
    // The array is a count and its strings, the empty one being a single zero byte. The map
    // follows with its count and key-object pairs in key order, so ADMIN comes before TOM. The
    // check stops at the 0xFFFF that opens the first label's class, as the object form is pinned
    // elsewhere.
    EXPECT_TRUE(bytes.startsWith(hex("0300" "04d0f2bac5" "04d0d5c3fb" "00" "0200" "0541444d494e" "ffff")));

    CArchive ar(bytes, &testClasses());
    EXPECT_EQ(ar.ReadStringArray(), columns);
    auto read = ar.ReadStringMap<CPTLabel>();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at("ADMIN")->text, "admin");
    EXPECT_EQ(read.at("TOM")->GetRuntimeClass(), RUNTIME_CLASS(CPTLabel));
}

// Objects inside objects, a reference back to an object being read, the null object,
// and numbers past 0x7FFF that need the 32-bit forms.
TEST(Archive, ObjectReferencesResolveToTheSameObject)
{
    auto group = std::make_unique<CPTGroup>();
    auto inner = std::make_unique<CPTGroup>();
    inner->partner = group.get();   // refers back to the group still being written
    group->children.push_back(std::move(inner));
    // 0x8000 rectangles are just enough to push the numbers of the labels after them past 0x7FFF.
    for (int i = 0; i < 0x8000; ++i)
        group->children.push_back(rect(float(i)));
    group->children.push_back(nullptr);
    group->children.push_back(std::make_unique<CPTLabel>());   // a class numbered past 0x7FFF
    group->children.push_back(std::make_unique<CPTLabel>());
    group->partner = group->children.back().get();
    group->version = 9;

    QByteArray bytes;
    {
        CArchive ar(&bytes, &testClasses());
        ar.WriteObject(group.get());
        ar.WriteObject(group->partner);
        ar.WriteObject(nullptr);
    }
    // Numbers: group class 1, group 2, inner group 3, CPTRect 4, rectangles 5..0x8004,
    // CPTLabel 0x8005, labels 0x8006 and 0x8007: the second label names its class and
    // the references name the last label in the 32-bit forms (the group ends with its
    // partner and version).
    EXPECT_NE(bytes.indexOf(hex("ff7f05800080")), -1);
    // Read from the end: the null object is 0x0000, before it stands the separate reference to
    // label 0x8007, then version 9, then the group's own partner. Each reference is 0x7FFF
    // followed by the 32-bit number. The null child took no number, or the labels would be one
    // higher.
    EXPECT_TRUE(bytes.endsWith(hex("ff7f07800000" "09000000" "ff7f07800000" "0000")));

    CArchive ar(bytes, &testClasses());
    auto read = ar.ReadNewObject<CPTGroup>();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->children.size(), 0x8004u);
    // Index 0 is the inner group and 1 to 0x8000 are the rectangles, which puts the null child at
    // 0x8001 and the last rectangle, with x 0x7FFF, just before it.
    EXPECT_EQ(read->children[0x8001], nullptr);
    EXPECT_EQ(static_cast<CPTRect *>(read->children[0x8000].get())->x, float(0x7FFF));
    EXPECT_EQ(read->partner, read->children.back().get());
    EXPECT_EQ(read->partner->GetRuntimeClass(), RUNTIME_CLASS(CPTLabel));
    EXPECT_EQ(static_cast<CPTGroup *>(read->children[0].get())->partner, read.get());
    EXPECT_EQ(read->version, 9);
    EXPECT_EQ(ar.ReadObjectRef<CPTLabel>(), read->partner);
    // Starts as true so that the check below proves ReadObject cleared it for the null object.
    bool created = true;
    EXPECT_EQ(ar.ReadObject(nullptr, &created), nullptr);
    EXPECT_FALSE(created);
}

TEST(Archive, VersionableClassesReadOlderSchemas)
{
    // A group stored with schema 1 has no version field.
    const QByteArray bytes = hex("ffff01000800") + "CPTGroup" + hex("0000" "0000");
    CArchive ar(bytes, &testClasses());
    auto group = ar.ReadNewObject<CPTGroup>();
    ASSERT_TRUE(group);
    // The field keeps its default, and no bytes may be left over or missed.
    EXPECT_EQ(group->version, 0);
    EXPECT_EQ(ar.remaining(), 0);
}

TEST(Archive, DamagedArchivesAreRejected)
{
    using Reader = std::function<void(CArchive &)>;
    const Reader list = [](CArchive &ar) { ar.ReadObjectList<CObject>(); };
    const Reader string = [](CArchive &ar) { ar.ReadString(); };
    const QByteArray newRect = hex("ffff01000700") + "CPTRect" + floats({1, 2, 3, 4});
    QByteArray deep;
    // Each level is a group whose child list has one entry, the next group; after the first, the
    // class is named by 0x8001. The depth limit must stop the read before level 300, where the
    // data runs out and the cause would be endOfFile instead.
    for (int i = 0; i < 300; ++i)
        deep += i == 0 ? hex("0100ffff02000800") + "CPTGroup" : hex("01000180");

    struct Case { const char *name; QByteArray bytes; Reader read; CArchiveException::Cause cause; };
    using E = CArchiveException;
    // In the cases built on newRect, the class is number 1 and the rectangle number 2. Reference 1
    // is therefore a class where an object belongs, 0x8002 an object where a class belongs, and a
    // second 2 in an owning list would give the rectangle two owners. Lengths and counts past the
    // end must give badLength, not endOfFile: they are refused on the announced size, before the
    // elements are read.
    const Case cases[] = {
        {"empty file", QByteArray(), list, E::endOfFile},
        {"end inside a class name", hex("0100ffff01000700") + "CPTRe", list, E::endOfFile},
        {"end inside a record", hex("0100") + newRect.left(20), list, E::endOfFile},
        {"unknown class", hex("0100ffff01000600") + "CPTFoo", list, E::badClass},
        {"class name of 64 bytes", hex("0100ffff01004000") + QByteArray(64, 'C'), list, E::badClass},
        {"abstract class", hex("0100ffffffff0700") + "CObject", list, E::badClass},
        {"reference to a number not read", hex("0100" "0500"), list, E::badIndex},
        {"reference to a class as an object", hex("0200") + newRect + hex("0100"), list, E::badIndex},
        {"object number used as a class", hex("0200") + newRect + hex("0280"), list, E::badIndex},
        {"32-bit reference past the end", hex("0100ff7f00000100"), list, E::badIndex},
        {"owned object stored twice", hex("0200") + newRect + hex("0200"), list, E::badIndex},
        {"new object where a reference belongs", hex("0100") + newRect,
         [](CArchive &ar) { ar.ReadObjectRefList<CObject>(); }, E::badIndex},
        {"wrong class", newRect, [](CArchive &ar) { ar.ReadNewObject<CPTLabel>(); }, E::badClass},
        {"reference of a wrong class", newRect + hex("0200"),
         [](CArchive &ar) { auto first = ar.ReadNewObject<CObject>(); ar.ReadObjectRef<CPTGroup>(); }, E::badClass},
        {"schema mismatch", hex("ffff02000b00") + "CStrictItem" + hex("01000000"),
         [](CArchive &ar) { ar.ReadNewObject<CStrictItem>(); }, E::badSchema},
        {"count past the end", hex("ffff00000010") + newRect, list, E::badLength},
        {"string past the end", hex("0a61"), string, E::badLength},
        {"32-bit string length past the end", hex("ffffffffffffff61"), string, E::badLength},
        {"UTF-16 string past the end", hex("fffeff0a6100"), string, E::badLength},
        {"repeated UTF-16 marker", hex("fffeff" "fffeff" "00"), string, E::badFormat},
        {"nesting too deep", deep, list, E::badFormat},
    };
    for (const Case &c : cases) {
        CArchive ar(c.bytes, &testClasses());
        try {
            c.read(ar);
            // ADD_FAILURE does not throw, so the loop goes on and one bad case does not hide the
            // rest.
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const CArchiveException &e) {
            EXPECT_EQ(e.cause(), c.cause) << c.name << ": " << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(Archive, WorksOverAFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("User.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    {
        // A device does not tell the archive its direction, so the mode is passed. The inner scope
        // ends the archive before the file is closed.
        CArchive ar(&file, CArchive::store, &testClasses());
        ar << QString::fromUtf8("日月报表") << qint32(1);
        ar.WriteObject(rect(3).get());
        ar.Flush();
    }
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CArchive ar(&file, CArchive::load, &testClasses());
    EXPECT_EQ(ar.ReadString(), QString::fromUtf8("日月报表"));
    qint32 version = 0;
    ar >> version;
    EXPECT_EQ(version, 1);
    EXPECT_EQ(ar.ReadNewObject<CPTRect>()->x, 3.0f);
}

// A module's registry finds its own class first and the workstation's through its fallback.
TEST(Archive, ModuleRegistriesShadowTheirFallback)
{
    // Its name matches the test rectangle but its schema and factory differ, so the pointer
    // comparisons below show which registry answered.
    static const CRuntimeClass moduleRect = {"CPTRect", 5, &CPTLabel::CreateObject, RUNTIME_CLASS(CObject)};
    CClassRegistry module(&testClasses());
    module.add(&moduleRect);
    EXPECT_EQ(module.find("CPTRect"), &moduleRect);
    EXPECT_EQ(module.find("CPTGroup"), RUNTIME_CLASS(CPTGroup));
    EXPECT_EQ(module.find("CPTNone"), nullptr);
    // Adding to the module must leave the fallback registry as it was.
    EXPECT_EQ(testClasses().find("CPTRect"), RUNTIME_CLASS(CPTRect));
}
