// Reads arbitrary bytes as an archive of strings, counts and objects. Whatever reads must
// write again, and what was written must read back and write again to the same bytes.
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"

#include <cstdint>
#include <cstdlib>

namespace {

class CFuzzLeaf : public CObject
{
    DECLARE_SERIAL(CFuzzLeaf)
public:
    QString text;
    qint32 value = 0;
    std::vector<float> points;

    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring()) {
            ar << text << value;
            ar.WriteCount(quint32(points.size()));
            for (float p : points)
                ar << p;
        } else {
            ar >> text >> value;
            points.resize(ar.ReadCount(4));
            for (float &p : points)
                ar >> p;
        }
    }
};

class CFuzzNode : public CObject
{
    DECLARE_SERIAL(CFuzzNode)
public:
    std::vector<std::unique_ptr<CObject>> children;
    CObject *partner = nullptr;
    qint32 extra = 0;

    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteObjectList(children);
            ar.WriteObject(partner);
            ar << extra;
        } else {
            children = ar.ReadObjectList<CObject>();
            partner = ar.ReadObjectRef<CObject>();
            if (ar.GetObjectSchema() >= 2)
                ar >> extra;
        }
    }
};

IMPLEMENT_SERIAL(CFuzzLeaf, CObject, 1)
IMPLEMENT_SERIAL(CFuzzNode, CObject, 2 | VERSIONABLE_SCHEMA)

const CClassRegistry &classes()
{
    static CClassRegistry *registry = [] {
        auto *r = new CClassRegistry;
        r->add(RUNTIME_CLASS(CFuzzLeaf));
        r->add(RUNTIME_CLASS(CFuzzNode));
        return r;
    }();
    return *registry;
}

struct Content
{
    QString title;
    QStringList names;
    std::vector<std::unique_ptr<CObject>> objects;
    std::vector<CObject *> selection;
    std::map<QString, std::unique_ptr<CFuzzLeaf>> map;
};

bool read(const QByteArray &bytes, Content &c)
{
    try {
        CArchive ar(bytes, &classes());
        c.title = ar.ReadString();
        c.names = ar.ReadStringArray();
        c.objects = ar.ReadObjectList<CObject>();
        c.selection = ar.ReadObjectRefList<CObject>();
        c.map = ar.ReadStringMap<CFuzzLeaf>();
        return true;
    } catch (const CArchiveException &) {
        return false;
    }
}

QByteArray write(const Content &c)
{
    QByteArray bytes;
    CArchive ar(&bytes, &classes());
    ar << c.title;
    ar.WriteStringArray(c.names);
    ar.WriteObjectList(c.objects);
    ar.WriteObjectList(c.selection);
    ar.WriteStringMap(c.map);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Content first;
    if (!read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), first))
        return 0;
    // Text that GBK cannot hold is written as '?', which may change the order of map
    // keys once; from the second writing on the bytes must not change.
    Content second, third;
    if (!read(write(first), second))
        std::abort();
    const QByteArray written = write(second);
    if (!read(written, third) || write(third) != written)
        std::abort();
    return 0;
}
