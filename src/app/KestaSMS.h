#pragma once

#include "forms/Form.h"

#include <array>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;

// The main window: holds the child windows, opens every window from its menus,
// and keeps a fixed 800 x 600 size centred on the screen.
class KestaSMS : public Form {
    Q_OBJECT
public:
    KestaSMS();

    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // Where the top-left corner of an 800 x 600 window centred on the primary screen lies.
    static QPoint centredPosition();

    void Form_Load() override { MDIForm_Load(); }
    void Form_Unload() override { MDIForm_Unload(); }
    void MDIForm_Load();
    void MDIForm_Resize();
    void MDIForm_Unload();

    void mnuNewSMS_Click();
    void mnuExit_Click();
    void mnuview_edit_Click();
    void mnusdul_Click();
    void mnuViewTemplates_Click();
    void mnuViewMobileNumberDatabase_Click();
    void mnufind_Click();
    void mnuEditGroup_Click();
    void mnusp_Click();
    void mnucontact_Click();
    void mnuImportData_Click();

    QMenuBar* menuBar;
    QMenu* mnuFile;
    QAction* mnuNewSMS;
    QAction* sep;
    QAction* mnusdul;
    QAction* mnuSep0;
    QAction* mnuImportData;
    QAction* mnuSep1;
    QAction* mnuExit;
    QMenu* mnuaddentry;
    QAction* mnuview_edit;
    QMenu* mnuView;
    QAction* mnuViewTemplates;
    QAction* mnusep3;
    QAction* mnuViewMobileNumberDatabase;
    QMenu* mnuSupport;
    QAction* mnufind;
    QAction* sep3;
    QAction* mnuEditGroup;
    QMenu* mnuhelp;
    QAction* mnusp;
    QAction* sep2;
    QAction* mnucontact;

    QMdiArea* mdiArea;
    QStatusBar* StatusBar1;
    std::array<QLabel*, 5> Panels{};

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showClock();
    // Exit, and the main window's close box: unloads the main window once no
    // handler of any window runs, after stopping what does.
    void unloadWhenIdle();

    QTimer* clock_;
    bool placing_ = false;
};
