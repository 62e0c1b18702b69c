// Key bindings: a test class declares three bindings at load ("save" with
// the default Ctrl+S, the passive "peek", "open"), files bind and rebind
// them, typed keys run them before the key handling, and files are written
// back.
#include <gtest/gtest.h>

#include <string>

#include "engine/vgui/keycode.h"
#include "panels/editablepanel.h"
#include "panels/keybindings.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"

namespace
{
using namespace vgui;

class CBoundPanel : public EditablePanel
{
public:
	CBoundPanel(Panel *parent, const char *name) : EditablePanel(parent, name) {}
	static const char *StaticClassName() { return "KeyBoundPanel"; }
	KeyBindingClassMap *ClassKeyBindingMap() override
	{
		static KeyBindingClassMap *s_pMap = FindOrAddPanelKeyBindingMap("KeyBoundPanel");
		return s_pMap;
	}
	void Save() { ++m_Saves; }
	void Peek() { ++m_Peeks; }
	void Open() { ++m_Opens; }
	void HandleKeyCodeTyped(KeyCode code) override
	{
		++m_TypedKeys;
		EditablePanel::HandleKeyCodeTyped(code);
	}
	int m_Saves = 0, m_Peeks = 0, m_Opens = 0, m_TypedKeys = 0;
};

const bool s_Declared = DeclareKeyBindingClass("KeyBoundPanel", "EditablePanel", &CBoundPanel::StaticClassName) &&
						AddKeyBindingDecl("KeyBoundPanel", "save", &CBoundPanel::Save, false) &&
						AddKeyBindingDecl("KeyBoundPanel", "peek", &CBoundPanel::Peek, true) &&
						AddKeyBindingDecl("KeyBoundPanel", "open", &CBoundPanel::Open, false) &&
						AddDefaultKeyBinding("KeyBoundPanel", "save", KEY_S, MODIFIER_CTRL);

class KeyBindingsTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_TRUE(s_Declared);
		m_pPanel = new CBoundPanel(Root(), "editor");
		// The bound keys belong to the class: every test starts from the defaults.
		m_pPanel->RevertKeyBindingsToDefaults();
		m_Context = CreateKeyBindingFileContext("cfg/keys.txt", nullptr);
		m_pPanel->SetKeyBindingContext(m_Context);
	}
	void Load(const char *sections)
	{
		m_FileSystem.AddFile("cfg/keys.txt", std::string("keybindings\n{\n\"editor\"\n{\n") + sections + "}\n}\n");
		Panel::ReloadKeyBindings(m_Context);
	}
	// Types a key with modifier keys held, as the engine delivers it.
	void Type(Panel *panel, KeyCode code, std::initializer_list<KeyCode> held = {})
	{
		for (KeyCode key : held)
			SetKeyDown(key, true);
		Send(panel, new KeyValues("KeyCodeTyped", "code", code));
		for (KeyCode key : held)
			SetKeyDown(key, false);
	}
	CBoundPanel *m_pPanel = nullptr;
	int m_Context = -1;
};

TEST_F(KeyBindingsTest, AFileSectionBindsAKeyWithModifiersThatEitherModifierKeyRuns)
{
	Load("\"open\" { \"keycode\" \"KEY_A\" \"ctrl\" \"1\" }\n");
	KeyBindingDecl *decl = m_pPanel->FindBindingForKey(11, 2);
	ASSERT_NE(decl, nullptr);
	EXPECT_STREQ(decl->m_pBindingName, "open");

	Type(m_pPanel, KEY_A, {KEY_LCONTROL});
	Type(m_pPanel, KEY_A, {KEY_RCONTROL});
	EXPECT_EQ(m_pPanel->m_Opens, 2);
	// The bound key never reaches the key handler; the plain A does.
	EXPECT_EQ(m_pPanel->m_TypedKeys, 0);
	Type(m_pPanel, KEY_A);
	Type(m_pPanel, KEY_A, {KEY_LCONTROL, KEY_LSHIFT});
	EXPECT_EQ(m_pPanel->m_Opens, 2);
	EXPECT_EQ(m_pPanel->m_TypedKeys, 2);
	// "save" was not in the section: it keeps its default.
	Type(m_pPanel, KEY_S, {KEY_LCONTROL});
	EXPECT_EQ(m_pPanel->m_Saves, 1);
}

TEST_F(KeyBindingsTest, UnknownKeysAndBindingsAndTakenKeys)
{
	CSpewCapture spew;
	// A misspelt key binds KEY_NONE; an unknown binding warns; of two
	// bindings given one key the first in file order keeps it.
	Load("\"open\" { \"keycode\" \"KEY_AA\" }\n"
		 "\"jump\" { \"keycode\" \"KEY_J\" }\n"
		 "\"peek\" { \"keycode\" \"KEY_P\" \"alt\" \"1\" }\n"
		 "\"save\" { \"keycode\" \"KEY_P\" \"alt\" \"1\" }\n");
	ASSERT_NE(m_pPanel->FindBindingForKey(KEY_NONE, 0), nullptr);
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_NONE, 0)->m_pBindingName, "open");
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_P, MODIFIER_ALT)->m_pBindingName, "peek");
	CUtlVector<KeyAssignment *> saves;
	m_pPanel->CollectBoundKeys("save", saves);
	// "save" lost its key and its default is free: it gets the default back.
	ASSERT_EQ(saves.Count(), 1);
	EXPECT_EQ(saves[0]->m_KeyCode, KEY_S);
	EXPECT_EQ(spew.Text(), "KeyBinding for panel 'editor' contained unknown binding 'jump'\n");

	// A default already taken stays unbound, with the warning as it has
	// always been spelt (translations and log filters match it).
	spew.Clear();
	Load("\"open\" { \"keycode\" \"KEY_S\" \"ctrl\" \"1\" }\n");
	saves.RemoveAll();
	m_pPanel->CollectBoundKeys("save", saves);
	EXPECT_EQ(saves.Count(), 0);
	EXPECT_EQ(spew.Text(), "No binding for 'save', defautl key already bound to 'open'\n");
}

TEST_F(KeyBindingsTest, PassiveBindingsAndTheChainToTheParent)
{
	CBoundPanel *child = new CBoundPanel(m_pPanel, "child");
	EditablePanel *plain = new EditablePanel(m_pPanel, "plain");
	Load("\"peek\" { \"keycode\" \"KEY_K\" }\n\"open\" { \"keycode\" \"KEY_O\" }\n");
	// The class's keys hold for the child too: a passive binding runs on the
	// child and the key goes on to the parent's bindings, then to the
	// child's key handler.
	Type(child, KEY_K);
	EXPECT_EQ(child->m_Peeks, 1);
	EXPECT_EQ(m_pPanel->m_Peeks, 1);
	EXPECT_EQ(child->m_TypedKeys, 1);
	// A panel of a class without bindings hands the key to its parent's...
	EXPECT_TRUE(plain->DispatchKeyBinding(KEY_O, 0));
	EXPECT_EQ(m_pPanel->m_Opens, 1);
	// ...unless its chain is cleared: then the parent is never asked.
	plain->SetBindingChainToParent(false);
	EXPECT_FALSE(plain->DispatchKeyBinding(KEY_O, 0));
	EXPECT_EQ(m_pPanel->m_Opens, 1);
}

TEST_F(KeyBindingsTest, ContextsRefuseUnnamedPanelsAndForgetDeletedOnes)
{
	CSpewCapture spew;
	CBoundPanel *unnamed = new CBoundPanel(Root(), nullptr);
	unnamed->SetKeyBindingContext(m_Context);
	EXPECT_EQ(spew.Text(), "Can't add Keybindings Context for unnamed panels\n");
	// It keeps the handle, as a panel that was refused does.
	EXPECT_EQ(unnamed->KeyBindingContext(), m_Context);
	EXPECT_EQ(KeyBindingContextPanelCount(m_Context), 1);
	m_pPanel->SetKeyBindingContext(m_Context);
	EXPECT_EQ(KeyBindingContextPanelCount(m_Context), 1);
	EXPECT_STREQ(m_pPanel->KeyBindingsFileName(), "cfg/keys.txt");
	EXPECT_EQ(m_pPanel->KeyBindingsPathId(), nullptr);
	// Moving to another context leaves the first: it must not keep the
	// pointer of a panel that is then deleted.
	const int other = CreateKeyBindingFileContext("cfg/other.txt", "MOD");
	m_pPanel->SetKeyBindingContext(other);
	EXPECT_EQ(KeyBindingContextPanelCount(m_Context), 0);
	EXPECT_STREQ(m_pPanel->KeyBindingsPathId(), "MOD");
	delete m_pPanel;
	EXPECT_EQ(KeyBindingContextPanelCount(other), 0);
	EXPECT_EQ(KeyBindingContextPanelCount(m_Context), 0);
	EXPECT_EQ(KeyBindingContextPanelAt(m_Context, 0), nullptr);
	EXPECT_EQ(KeyBindingContextPanelCount(9999), 0);
}

TEST_F(KeyBindingsTest, ReadingOnePanelsBindingsReadsOnlyTheSectionsOfItsName)
{
	CSpewCapture spew;
	CBoundPanel *other = new CBoundPanel(Root(), "other");
	other->SetKeyBindingContext(m_Context);
	Load("\"open\" { \"keycode\" \"KEY_O\" }\n");
	EXPECT_EQ(spew.Text(), "Panel::ReloadKeyBindings:  Can't find entry for panel 'other'\n");
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_O, 0)->m_pBindingName, "open");

	// The editor rereads its own section: its file binding comes back over
	// the defaults, and the panel without a section is not asked about.
	spew.Clear();
	m_FileSystem.AddFile("cfg/keys.txt", "keybindings\n{\n\"EDITOR\"\n{\n\"open\" { \"keycode\" \"KEY_P\" }\n}\n}\n");
	m_pPanel->RereadOwnKeyBindings();
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(m_pPanel->FindBindingForKey(KEY_O, 0), nullptr);
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_P, 0)->m_pBindingName, "open");
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_S, MODIFIER_CTRL)->m_pBindingName, "save");
}

TEST_F(KeyBindingsTest, SavedBindingsReadBackTheSame)
{
	Load("\"open\" { \"keycode\" \"KEY_A\" \"ctrl\" \"1\" \"shift\" \"1\" }\n"
		 "\"peek\" { \"keycode\" \"KEY_F5\" }\n");
	Panel::SaveKeyBindings(m_Context, "cfg/saved.txt", nullptr);
	const std::string text = m_FileSystem.FileContents("cfg/saved.txt");
	EXPECT_EQ(text, "keybindings\n"
					"{\n"
					"    \"editor\"\n"
					"    {\n"
					"        \"open\"\n"
					"        {\n"
					"            \"keycode\"\t\"KEY_A\"\n"
					"            \"shift\"\t\"1\"\n"
					"            \"ctrl\"\t\"1\"\n"
					"        }\n"
					"        \"peek\"\n"
					"        {\n"
					"            \"keycode\"\t\"KEY_F5\"\n"
					"        }\n"
					"        \"save\"\n"
					"        {\n"
					"            \"keycode\"\t\"KEY_S\"\n"
					"            \"ctrl\"\t\"1\"\n"
					"        }\n"
					"    }\n"
					"}\n");
	m_pPanel->RevertKeyBindingsToDefaults();
	m_FileSystem.AddFile("cfg/keys.txt", text);
	Panel::ReloadKeyBindings(m_Context);
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_A, MODIFIER_SHIFT | MODIFIER_CTRL)->m_pBindingName, "open");
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_F5, 0)->m_pBindingName, "peek");
	EXPECT_STREQ(m_pPanel->FindBindingForKey(KEY_S, MODIFIER_CTRL)->m_pBindingName, "save");

	// A read-only file warns; the write is still tried (and refused here).
	CSpewCapture spew;
	m_FileSystem.SetFileWritable("cfg/saved.txt", false);
	Panel::SaveKeyBindings(m_Context, "cfg/saved.txt", nullptr);
	EXPECT_EQ(spew.Text(), "Panel::SaveKeyBindings 'cfg/saved.txt' is read-only!!!\n");
}

TEST(KeyNamesTest, NamesAndDisplayTexts)
{
	EXPECT_EQ(KeyCodeFromName("key_a"), 11);
	EXPECT_EQ(KeyCodeFromName("KEY_SCROLLLOCKTOGGLE"), 106);
	EXPECT_EQ(KeyCodeFromName("KEY_AA"), 0);
	EXPECT_STREQ(KeyNameFromCode(95), "KEY_F4");
	EXPECT_STREQ(KeyNameFromCode(107), "");
	EXPECT_STREQ(KeyNameFromCode(-1), "");
	struct Case
	{
		int code, modifiers;
		const char16_t *text;
	} cases[] = {
		{KEY_A, MODIFIER_SHIFT | MODIFIER_CTRL, u"Shift+Ctrl+A"},
		{KEY_F12, MODIFIER_ALT | MODIFIER_SHIFT, u"Shift+Alt+F12"},
		{KEY_PAD_ENTER, 0, u"Key Pad Enter"},
		// The semicolon shows a comma and Page Down "PdDn": the table as it
		// has always been, which saved texts and translations are keyed to.
		{KEY_SEMICOLON, 0, u","},
		{KEY_PAGEDOWN, 0, u"PdDn"},
		{KEY_BACKSLASH, 0, u"\\"},
		{200, MODIFIER_CTRL, u"Ctrl+"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(std::u16string(KeyBindingDisplayText(c.code, c.modifiers)), std::u16string(c.text)) << c.code;
}
} // namespace
