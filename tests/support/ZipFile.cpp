/*
 * Creates or truncates the archive with libzip and adds each entry from its byte buffer. Entries
 * are stored uncompressed on request; zip_close writes the archive. Buffer sources do not copy, so
 * the entries must stay alive until then.
 */
#include "ZipFile.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>

void writeZip(const QString& path, const std::vector<ZipEntry>& entries, bool stored)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // On failure, the assertion returns from this function, and code is libzip's error number.
    ASSERT_NE(archive, nullptr) << code;
    for (const ZipEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name, source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // Only stored archives set a method; the rest keep libzip's default compression.
        if (stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}
