// What holds for every window of the program: its own icon, labels that show
// text as typed, editable lists that never complete what is typed, and no
// place above other programs.
#include "SendWindowFixture.h"

#include "app/KestaSMS.h"
#include "app/welcome.h"
#include "forms/Pictures.h"
#include "messaging/frmSMSSend.h"
#include "messaging/frm_template.h"
#include "messaging/frmcontact.h"
#include "messaging/frmsdul.h"
#include "messaging/frmsupportphones.h"
#include "messaging/sms_counter.h"
#include "phone/frmModemInfo.h"
#include "phone/frmdetect.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/Search.h"
#include "phonebook/add_entry.h"
#include "phonebook/frm_duplicate.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>

namespace {

struct Window {
    const char* name;
    Form* (*open)();
};

void PrintTo(const Window& w, std::ostream* os)
{
    *os << w.name;
}

template <class T>
Form* shown()
{
    return &Forms::show<T>();
}

class EveryWindowTest : public SendWindowTest, public ::testing::WithParamInterface<Window> {};

bool isProgramIcon(const QIcon& icon)
{
    const auto image = [](const QIcon& i) { return i.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    return !icon.isNull() && image(icon) == image(Pictures::programIcon());
}

TEST_P(EveryWindowTest, ShowsTheProgramsIconPlainLabelsAndNoCompletion)
{
    // Child windows open inside the main window, as from its menus.
    Forms::show<KestaSMS>();
    Form* window = GetParam().open();
    ASSERT_NE(window, nullptr);

    EXPECT_TRUE(isProgramIcon(window->windowIcon()));
    if (window->kind() == Form::Kind::Child) {
        ASSERT_NE(window->subWindow(), nullptr);
        EXPECT_TRUE(isProgramIcon(window->subWindow()->windowIcon()));
    }
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    // A label that would read "<b>Sale</b>" as bold shows what the operator typed otherwise.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    for (const QComboBox* box : window->findChildren<QComboBox*>()) {
        if (box->isEditable()) {
            EXPECT_EQ(box->completer(), nullptr) << box->currentText().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowTest,
                         ::testing::Values(Window{"KestaSMS", &shown<KestaSMS>},
                                           Window{"welcome", [] { return static_cast<Form*>(&Forms::get<welcome>()); }},
                                           Window{"frmMain", &shown<frmMain>},
                                           Window{"frmSMSSend", &shown<frmSMSSend>},
                                           Window{"frmsdul", &shown<frmsdul>},
                                           Window{"frm_template", &shown<frm_template>},
                                           Window{"sms_counter", &shown<sms_counter>},
                                           Window{"frmsupportphones", &shown<frmsupportphones>},
                                           Window{"frmcontact", &shown<frmcontact>},
                                           Window{"frmModemInfo", &shown<frmModemInfo>},
                                           Window{"frmdetect", &shown<frmdetect>},
                                           Window{"Edit_entry", &shown<Edit_entry>},
                                           Window{"add_entry", &shown<add_entry>},
                                           Window{"Search", &shown<Search>},
                                           Window{"frm_duplicate", &shown<frm_duplicate>}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
