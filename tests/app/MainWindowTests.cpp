#include "app/MainWindow.h"
#include "app/SettingsFile.h"
#include "app/AppBrand.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    class MainWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            AppBrand::settingsFile().deleteFile();
        }

        void TearDown() override
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    alert->exitModalState (0);
            pump (50);
            AppBrand::settingsFile().deleteFile();
        }

        static void pump (int milliseconds)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }

        static juce::AlertWindow* openAlert()
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    return alert;
            return nullptr;
        }
    };
}

TEST_F (MainWindowTest, OpensAt1400By900WithItsOwnTitleBarWithinItsLimits)
{
    MainWindow window ("Brindlestave  1.0.0-alpha");
    EXPECT_EQ (window.getWidth(), 1400);
    EXPECT_EQ (window.getHeight(), 900);
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getTitleBarHeight(), 40);
    EXPECT_NE (window.getMainComponent(), nullptr);

    window.setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (window.getWidth(), 1024);
    EXPECT_EQ (window.getHeight(), 720);
    window.setBoundsConstrained ({ 0, 0, 5000, 3000 });
    EXPECT_EQ (window.getWidth(), 3840);
    EXPECT_EQ (window.getHeight(), 2160);
}

TEST_F (MainWindowTest, AlphaNoticeIsShownUntilAcknowledgedOnce)
{
    {
        MainWindow window ("first start");
        pump (200);
        EXPECT_EQ (openAlert(), nullptr) << "the notice waits 400 ms";
        pump (500);
        auto* notice = openAlert();
        ASSERT_NE (notice, nullptr);
        EXPECT_EQ (notice->getName(), "Brindlestave Alpha Preview");
        notice->exitModalState (0);
        pump (50);
    }
    EXPECT_EQ (SettingsFile().getValue ("alphaNoticeAccepted"), "1");

    MainWindow again ("second start");
    pump (700);
    EXPECT_EQ (openAlert(), nullptr);
}

TEST_F (MainWindowTest, AnUnreadableSettingsFileSuppressesTheNoticeAndIsLeftAlone)
{
    const auto file = AppBrand::settingsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("this is not a settings file"));

    MainWindow window ("damaged settings");
    pump (700);
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_EQ (file.loadFileAsString(), "this is not a settings file");
}
