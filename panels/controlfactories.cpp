// The control factories, one record per class that a layout file may name,
// registered in this order (the registry lists them in reverse). Controls
// that are not listed cannot be named in a layout file.
#include "panels/buildfactory.h"
#include "panels/button.h"
#include "panels/combobox.h"
#include "panels/editablepanel.h"
#include "panels/imagepanel.h"
#include "panels/label.h"
#include "panels/menu.h"
#include "panels/menubutton.h"
#include "panels/menuitem.h"
#include "panels/messagebox.h"
#include "panels/panel.h"
#include "panels/panellistpanel.h"
#include "panels/richtext.h"
#include "panels/scrollbar.h"
#include "panels/textentry.h"

namespace
{
// Works for any control whose constructor accepts two null pointers for its first two arguments
// and needs no more. Returning the new T as a Panel pointer gives every instantiation the same
// signature, so one kind of registry record can hold them all.
template <class T> vgui::Panel *CreateUnnamed()
{
	return new T(nullptr, nullptr);
}

// Nothing refers to these objects by name: registration is a side effect of their constructors,
// which run top to bottom within this file during static initialisation. Moving a line therefore
// changes the registry order.
CBuildFactoryHelper s_ImagePanelFactory("ImagePanel", &CreateUnnamed<vgui::ImagePanel>);
CBuildFactoryHelper s_PanelFactory("Panel", &CreateUnnamed<vgui::Panel>);
CBuildFactoryHelper s_EditablePanelFactory("EditablePanel", &CreateUnnamed<vgui::EditablePanel>);
CBuildFactoryHelper s_TextEntryFactory("TextEntry", &CreateUnnamed<vgui::TextEntry>);
// Label needs a third argument, so the template cannot make it. The cast fixes the lambda's return
// type as Panel pointer, the same as the template's; without it the type would be deduced as Label
// pointer.
CBuildFactoryHelper s_LabelFactory("Label", [] { return static_cast<vgui::Panel *>(new vgui::Label(nullptr, nullptr, "Label")); });
CBuildFactoryHelper s_RichTextFactory("RichText", &CreateUnnamed<vgui::RichText>);
CBuildFactoryHelper s_ButtonFactory("Button", [] { return static_cast<vgui::Panel *>(new vgui::Button(nullptr, nullptr, "Button")); });
CBuildFactoryHelper s_MenuFactory("Menu", &CreateUnnamed<vgui::Menu>);
CBuildFactoryHelper s_ComboBoxFactory(
	"ComboBox", [] { return static_cast<vgui::Panel *>(new vgui::ComboBox(nullptr, nullptr, 5, true)); });
// A named function because two records share it: a layout that asks for plain "ScrollBar" gets the
// same horizontal bar as "ScrollBar_Horizontal".
vgui::Panel *CreateHorizontalScrollBar()
{
	return new vgui::ScrollBar(nullptr, nullptr, false);
}
CBuildFactoryHelper s_VerticalScrollBarFactory(
	"ScrollBar_Vertical", [] { return static_cast<vgui::Panel *>(new vgui::ScrollBar(nullptr, nullptr, true)); });
CBuildFactoryHelper s_HorizontalScrollBarFactory("ScrollBar_Horizontal", &CreateHorizontalScrollBar);
CBuildFactoryHelper s_ScrollBarFactory("ScrollBar", &CreateHorizontalScrollBar);
CBuildFactoryHelper s_MenuButtonFactory(
	"MenuButton", [] { return static_cast<vgui::Panel *>(new vgui::MenuButton(nullptr, nullptr, "MenuButton")); });
CBuildFactoryHelper s_MenuItemFactory("MenuItem", [] {
	return static_cast<vgui::Panel *>(new vgui::MenuItem(nullptr, nullptr, "MenuItem", nullptr, false));
});
// This constructor starts with two strings, so the two leading nulls used for the other controls
// do not apply here.
CBuildFactoryHelper s_MessageBoxFactory("MessageBox", [] {
	return static_cast<vgui::Panel *>(new vgui::MessageBox("MessageBox", "MessageBoxText", nullptr));
});
// Divider has no header of its own among the includes above; its declaration arrives through one
// of them, so trimming that list can break this line.
CBuildFactoryHelper s_DividerFactory("Divider", &CreateUnnamed<vgui::Divider>);
} // namespace
