#pragma once

// The stored settings of each window's buttons: one text resource per window,
// buttons/<window>.buttons, listing for each button only what differs from a new
// button's settings, under the keys the button stores them with:
//
//     # comment
//     [cmdSendMsg]
//     BackStyle = 2
//     cFore = &H800000
//     Image = "envelope-24"
//
// Values are numbers (decimal, or hexadecimal after "&H"), True or False, or text in
// double quotes ("" stands for one quote). The text of Image and mIcon names one of
// the program's pictures (Pictures::buttonPicture); that of Font is a font description
// as QFont writes it. Captions are the window's own and are not stored here.

#include "controls/button/PropertyBag.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace StoredButtons {

using Entries = std::vector<std::pair<QString, PropertyBag>>;

// What a window's resource stores for one of its buttons; nullopt when it lists none.
std::optional<PropertyBag> find(const QString& window, const QString& button);
// The buttons a window's resource lists, in order.
QStringList listed(const QString& window);

// What every button has that its window does not store otherwise: the program's look.
PropertyBag standard();

// Reads one resource's text; `source` names it in the error thrown for a line it cannot read.
Entries parse(const QString& text, const QString& source);

}  // namespace StoredButtons
