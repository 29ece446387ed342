#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Where the designer's copies go: the object-list bytes of a template under a MIME type of
// ours that stands for the format "打印模板项". The default is the system clipboard.
class PTClipboard
{
public:
    static const QString kMimeType;

    virtual ~PTClipboard() = default;
    virtual bool HasTemplateItems() const = 0;
    virtual QByteArray TemplateItems() const = 0;
    virtual void SetTemplateItems(const QByteArray &bytes) = 0;

    // The system clipboard.
    static std::unique_ptr<PTClipboard> System();
};
