/*
 * Keeps the passwords in connection strings encrypted with a secret key held in a file in the
 * settings folder. The connection string functions split the text into pairs, pass password values
 * through a change function and join the pairs again, leaving other pairs as written. Protecting
 * creates the key on first need, while unprotecting only reads it, so a text opens only with the
 * key that sealed it. Masking and KeepMaskedPassword form a round trip for editing: one hides the
 * password, the other puts the stored one back where the mask was left.
 */
#include "platform/ProtectedText.h"

#include "platform/CSettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMark = QStringLiteral("hemra-protected:");

QString KeyPath()
{
    return QDir(CSettingsStore::folderPath()).filePath(QStringLiteral("protect.key"));
}

bool ReadAll(int fd, unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // One read may deliver less than asked for, hence the loop; a file that ends before size
        // bytes is a failure.
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The user's key; made (mode 0600, never widened) when create is set and none exists.
bool LoadKey(unsigned char *key, bool create, QString &error)
{
    // A repeated sodium_init returns 1, so only a negative result is an error.
    if (sodium_init() < 0) {
        error = QStringLiteral("无法初始化加密库.");
        return false;
    }
    const QByteArray path = QFile::encodeName(KeyPath());
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && create) {
        QDir().mkpath(CSettingsStore::folderPath());
        // O_EXCL makes the open fail when the file exists, so a key that older texts depend on is
        // never overwritten.
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            crypto_secretbox_keygen(key);
            const bool written = ::write(fd, key, crypto_secretbox_KEYBYTES)
                                 == ssize_t(crypto_secretbox_KEYBYTES);
            ::close(fd);
            // The key was generated in the caller's buffer, so it needs no reading back. A partly
            // written file is removed, because it would block the creation of a good one and fail
            // each later read.
            if (written)
                return true;
            ::unlink(path.constData());
            error = QStringLiteral("无法写入密钥文件 %1.").arg(KeyPath());
            return false;
        }
        // Another process made it between the two opens: read that one.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = QStringLiteral("无法读取密钥文件 %1.").arg(KeyPath());
        return false;
    }
    const bool read = ReadAll(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!read)
        error = QStringLiteral("密钥文件 %1 已损坏.").arg(KeyPath());
    return read;
}

struct Pair
{
    QString key;
    QString value;   // as written, braces kept
};

// Splits at ';' outside braces; "}}" inside braces stands for '}'.
QList<Pair> SplitConnect(const QString &connect)
{
    QList<Pair> pairs;
    QString item;
    bool braced = false;
    const auto flush = [&] {
        if (item.trimmed().isEmpty()) {
            item.clear();
            return;
        }
        // Only the first '=' separates, so the '=' padding at the end of a Base64 password stays
        // in the value. An item without '=' gets a null value, which MapPasswords tells from the
        // empty value of "UID=".
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        pairs.append(eq < 0 ? Pair{item, QString()} : Pair{item.left(eq), item.mid(eq + 1)});
        item.clear();
    };
    for (qsizetype i = 0; i < connect.size(); ++i) {
        const QChar c = connect[i];
        if (braced) {
            if (c == QLatin1Char('}')) {
                // Both braces are kept here and halved later by Unbrace: "UID=sa;PWD={a;}}b}"
                // splits into two pairs, the second with the value "{a;}}b}", which unbraces to
                // "a;}b".
                if (i + 1 < connect.size() && connect[i + 1] == QLatin1Char('}')) {
                    item += QLatin1String("}}");
                    ++i;
                    continue;
                }
                braced = false;
            }
            item += c;
        } else if (c == QLatin1Char(';')) {
            flush();
        } else {
            if (c == QLatin1Char('{'))
                braced = true;
            item += c;
        }
    }
    // Takes the last item, which needs no ';' after it; an unclosed brace makes the rest of the
    // text part of it.
    flush();
    return pairs;
}

QString Unbrace(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('{')) && v.endsWith(QLatin1Char('}')))
        return v.mid(1, v.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
    return value;
}

QString BraceValue(const QString &value)
{
    // Blanks at either end call for braces too, so that they stay part of the value. Protected
    // text has none of these characters and is written bare.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{'))
        && !value.contains(QLatin1Char('}')) && value.trimmed() == value)
        return value;
    QString v = value;
    return QLatin1Char('{') + v.replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
}

bool IsPasswordKey(const QString &key)
{
    const QString k = key.trimmed();
    return k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
           || k.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// Rebuilds the string with each password unbraced, changed and braced again as needed. The key's
// spelling and the order of pairs stay, but empty items vanish: "A=1;;B=2" becomes "A=1;B=2". When
// change fails, result is left untouched.
template <class Change>
bool MapPasswords(const QString &connect, QString &result, QString &error, Change change)
{
    QStringList parts;
    for (const Pair &pair : SplitConnect(connect)) {
        if (!IsPasswordKey(pair.key)) {
            parts.append(pair.value.isNull() ? pair.key : pair.key + QLatin1Char('=') + pair.value);
            continue;
        }
        QString changed;
        if (!change(Unbrace(pair.value), changed, error))
            return false;
        parts.append(pair.key + QLatin1Char('=') + BraceValue(changed));
    }
    result = parts.join(QLatin1Char(';'));
    return true;
}

} // namespace

bool IsProtectedText(const QString &text)
{
    return text.startsWith(kMark);
}

bool ProtectText(const QString &plain, QString &protectedText, QString &error)
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key, true, error))
        return false;
    const QByteArray message = plain.toUtf8();
    // The box holds nonce, authentication tag and ciphertext in that order: 24 + 16 + 5 = 45 bytes
    // for a 5-byte message, or 60 Base64 characters after the mark.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under one key. As it is random, protecting the same text twice gives
    // different results, so protected texts cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          size_t(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    protectedText = kMark + QString::fromLatin1(box.toBase64());
    return true;
}

bool UnprotectText(const QString &text, QString &plain, QString &error)
{
    // Unmarked text passes through unchanged, so connection strings with a plain password still
    // work.
    if (!IsProtectedText(text)) {
        plain = text;
        return true;
    }
    const QByteArray box = QByteArray::fromBase64(text.mid(kMark.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    unsigned char key[crypto_secretbox_KEYBYTES];
    // Must come before message is sized, as the difference would be negative; a box of exactly the
    // overhead is an empty text.
    if (box.size() < overhead) {
        error = QStringLiteral("受保护的密码已损坏.");
        return false;
    }
    // No key is created here: a new one could not open a text sealed earlier.
    if (!LoadKey(key, false, error))
        return false;
    QByteArray message(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const int failed = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
        size_t(box.size() - crypto_secretbox_NONCEBYTES), nonce, key);
    sodium_memzero(key, sizeof key);
    // The tag did not match, through another key or altered data; plain is not touched.
    if (failed) {
        error = QStringLiteral("受保护的密码无法解开: 它不是本用户的密钥所保护的.");
        return false;
    }
    plain = QString::fromUtf8(message);
    return true;
}

bool ProtectConnectString(const QString &connect, QString &result, QString &error)
{
    return MapPasswords(connect, result, error, [](const QString &value, QString &out, QString &err) {
        // Skipping protected values lets the function run again on its own result without
        // encrypting twice.
        if (value.isEmpty() || IsProtectedText(value)) {
            out = value;
            return true;
        }
        return ProtectText(value, out, err);
    });
}

bool UnprotectConnectString(const QString &connect, QString &result, QString &error)
{
    return MapPasswords(connect, result, error, [](const QString &value, QString &out, QString &err) {
        return UnprotectText(value, out, err);
    });
}

QString MaskConnectString(const QString &connect)
{
    QString result, error;
    MapPasswords(connect, result, error, [](const QString &value, QString &out, QString &) {
        // The mask has a fixed length, so it does not show how long the password is; an empty one
        // stays visibly empty.
        out = value.isEmpty() ? value : QStringLiteral("******");
        return true;
    });
    return result;
}

QString KeepMaskedPassword(const QString &edited, const QString &stored)
{
    // An unedited text returns the stored string itself, with its own spacing and braces, instead
    // of a rebuilt one.
    if (edited == MaskConnectString(stored))
        return stored;
    QString storedPassword;
    for (const Pair &pair : SplitConnect(stored))
        if (IsPasswordKey(pair.key))
            storedPassword = Unbrace(pair.value);
    QString result, error;
    MapPasswords(edited, result, error, [&storedPassword](const QString &value, QString &out, QString &) {
        // The stored password goes back in the form it had, protected or plain; if stored has
        // none, the mask becomes an empty value.
        out = value == QStringLiteral("******") ? storedPassword : value;
        return true;
    });
    return result;
}

QString ConnectStringValue(const QString &connect, const QString &key)
{
    // The first matching key wins. A protected password comes back still protected, and a missing
    // key gives a null string.
    for (const Pair &pair : SplitConnect(connect))
        if (pair.key.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return Unbrace(pair.value);
    return QString();
}

QString BraceConnectValue(const QString &value)
{
    return BraceValue(value);
}
