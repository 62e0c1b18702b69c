// Message boxes with the test face: "Default" is 50 pixels tall, so the
// text "ABCDEFGH" is 200 x 50 and the box 300 x 150.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/buildfactory.h"
#include "panels/button.h"
#include "panels/frame.h"
#include "panels/label.h"
#include "panels/messagebox.h"
#include "panels/paneltesthost.h"

namespace
{
using namespace vgui;

// Writes down the commands signalled to it.
class CCommandLog : public Panel
{
public:
	using Panel::Panel;
	// The text is copied into a std::string, so an entry stays valid after the message that
	// carried the pointer is gone.
	void HandleCommand(const char *command) override { m_Commands.push_back(command); }
	std::vector<std::string> m_Commands;
};

class MessageBoxTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		// The base class goes first, because the scheme and the tokens are put into its system.
		// Both have to be there before a test makes a box.
		PanelTestHost::SetUp();
		m_System.Services().LoadScheme("Default", R"("Scheme" { "Fonts" { "Default" { "tall" "50" } } })");
		m_System.Services().AddToken("MessageBox_OK", u"OK");
		m_System.Services().AddToken("MessageBox_Cancel", u"Cancel");
	}
};

TEST_F(MessageBoxTest, ABoxIsCentredOverItsFrameOrTheScreenOnceTheFrameIsGone)
{
	Frame *frame = new Frame(Root(), "frame");
	frame->PlaceAndResize(100, 50, 600, 400);
	MessageBox *box = new MessageBox("Title", "ABCDEFGH", Root());
	box->ShowOver(frame);
	RunFrame();
	int x = 0, y = 0, wide = 0, tall = 0;
	box->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(wide, 300);
	EXPECT_EQ(tall, 150);
	// Centred over the frame: 100 + (600 - 300) / 2 = 250 across and 50 + (400 - 150) / 2 = 175
	// down.
	EXPECT_EQ(x, 250);
	EXPECT_EQ(y, 175);

	// The frame is held by handle: once it is deleted the box centres on the
	// screen instead of reading a dead frame.
	delete frame;
	// The place is worked out during a layout, so one is requested here for the next frame to
	// carry out.
	box->RequestLayout(false, true);
	RunFrame();
	box->GetPlace(x, y);
	// On the 640 x 480 screen this comes to 170 and 165.
	EXPECT_EQ(x, (640 - 300) / 2);
	EXPECT_EQ(y, (480 - 150) / 2);
}

TEST_F(MessageBoxTest, CancelIsPlacedWithTheOkButtonsSize)
{
	MessageBox *box = new MessageBox("Title", "ABCDEFGH", Root());
	box->ShowCancelButton(true);
	box->SetOkText("OK");
	// A much longer text than OK's makes the two widths differ. With equal widths the test could
	// not tell whose width places the Cancel button.
	box->SetCancelText("Cancel and go back");
	box->ShowOver(nullptr);
	RunFrame();
	// The second frame takes in layouts that the first one asked for.
	RunFrame();
	int cx = 0, cy = 0, cw = 0, ch = 0;
	box->ClientArea(cx, cy, cw, ch);
	const int right = cx + cw;
	const int okWide = box->OkButton()->Width();
	EXPECT_LT(okWide, box->CancelButton()->Width());
	int okX = 0, okY = 0, cancelX = 0, cancelY = 0;
	box->OkButton()->GetPlace(okX, okY);
	box->CancelButton()->GetPlace(cancelX, cancelY);
	EXPECT_EQ(okX, cx + right / 4 - okWide / 2);
	// The row stays symmetric about the middle whatever Cancel says: its
	// place comes from OK's width, as it always has.
	EXPECT_EQ(cancelX, cx + 3 * right / 4 - okWide / 2);
	EXPECT_EQ(cancelY, okY);
	EXPECT_GE(box->Width(), 2 * (okWide + box->CancelButton()->Width()) + 30);
}

TEST_F(MessageBoxTest, ButtonsSendTheirMessagesAndCloseTheBox)
{
	CCommandLog *owner = new CCommandLog(Root(), "owner");
	// Commands match whatever their case, as "ONCANCEL" shows. One that is neither OK nor Cancel
	// sends nothing but still closes the box, and a box kept open sends its message all the same.
	struct Case
	{
		const char *command;
		bool keepOpen;
		const char *sent; // null: nothing
		bool closed;
	} cases[] = {
		{"OnOk", false, "accept", true},
		{"ONCANCEL", false, "back", true},
		{"OnOk", true, "accept", false},
		{"Other", false, nullptr, true},
	};
	for (const Case &c : cases)
	{
		MessageBox *box = new MessageBox("Title", "Text", Root());
		box->AddActionTarget(owner);
		box->SetOkCommand("accept");
		// Cancel is given a whole message where OK is given a command string. Being a "Command"
		// message, it ends up in the same log.
		box->SetCancelMessage(new KeyValues("Command", "command", "back"));
		if (c.keepOpen)
			box->KeepOpenWithCloseButton(true);
		// A closing box is deleted, so the raw pointer can't be used to find out; the handle
		// resolves to null instead.
		PanelHandle handle;
		handle.Assign(box);
		box->ShowModalOver(nullptr);
		EXPECT_EQ(InputService()->GetAppModalSurface(), box->GetEnginePanel());
		owner->m_Commands.clear();
		// The call itself neither delivers the message nor has to delete the box at once; the two
		// frames after it give both time to happen.
		box->HandleCommand(c.command);
		RunFrame();
		RunFrame();
		EXPECT_EQ(owner->m_Commands, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{}) << c.command;
		EXPECT_EQ(handle.Resolve() == nullptr, c.closed) << c.command;
		// A box that closed has given up the modal state and is already deleted. The one kept open
		// still exists and is deleted here, so the next case starts without it.
		if (c.closed)
			EXPECT_EQ(InputService()->GetAppModalSurface(), 0u) << c.command;
		else
			delete box;
	}
}

TEST_F(MessageBoxTest, TheFactoryMakesAnUntitledTextBox)
{
	Panel *made = CBuildFactoryHelper::CreateByName("MessageBox");
	MessageBox *box = dynamic_cast<MessageBox *>(made);
	// Stops the test before a null box is used below.
	ASSERT_NE(box, nullptr);
	char text[64];
	box->MessageLabel()->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "MessageBoxText");
	EXPECT_FALSE(box->CancelButton()->IsVisibleState());
	// The factory was given no parent, so the test owns the box and deletes it.
	delete box;
}
} // namespace
