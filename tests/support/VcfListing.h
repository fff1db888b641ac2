#pragma once

#include <QString>

// A folder `name` in `parent` holding one .vcf file that lists `count` mobile
// numbers, contact i ("Contact i") with 9000000000 + i; its path.
QString writeVcfListing(const QString& parent, const QString& name, int count);
