// vgui::Label: a panel that shows a text and, beside it, further images,
// placed as one row by a nine-way alignment inside its paint area. The text
// lives in a TextImage the label owns (slot 0 of its image list); other
// images belong to whoever set them. A label takes its hotkey from the '&'
// marker of its text and can hand keyboard focus to an associated control.
// A disabled label draws its text embossed, one pixel down-right in
// "Label.DisabledFgColor1" and then in place in "Label.DisabledFgColor2".
// A layout "labelText" of the form "%name%" becomes a token the panel's
// "DialogVariables" fill in.
#pragma once

#include "panels/panel.h"
#include "panels/textimage.h"

namespace vgui
{
class Label : public Panel
{
public:
	enum Alignment
	{
		a_northwest = 0,
		a_north,
		a_northeast,
		a_west,
		a_center,
		a_east,
		a_southwest,
		a_south,
		a_southeast,
	};
	struct ImageEntry
	{
		IImage *m_pImage;
		short m_PreOffset;
		short m_XPos;
		short m_MaxWidth;
	};

	Label(Panel *parent, const char *name, const char *text);
	Label(Panel *parent, const char *name, const wchar *text);
	~Label() override;

	static const char *StaticClassName() { return "Label"; }

	virtual void AssignWideText(const wchar *text);
	virtual void AssignText(const char *text);
	virtual void CopyWideText(wchar *buffer, int bufferBytes) { m_pTextImage->CopyWideText(buffer, bufferBytes); }
	virtual void CopyText(char *buffer, int bufferBytes) { m_pTextImage->CopyText(buffer, bufferBytes); }
	virtual void ContentSize(int &wide, int &tall);
	virtual void SetAlignment(Alignment alignment);
	virtual void SetTextInset(int x, int y);
	virtual void SetDisabledColor1(Color color) { m_DisabledColor1 = color; }
	virtual void SetDisabledColor2(Color color) { m_DisabledColor2 = color; }
	virtual Color DisabledColor1() { return m_DisabledColor1; }
	virtual Color DisabledColor2() { return m_DisabledColor2; }
	virtual void SetColorState(int state);
	virtual void SetLabelFont(FontId font);
	virtual FontId LabelFont() { return m_pTextImage->FontHandle(); }
	virtual void SetHotkeyChar(wchar character) { m_Hotkey = character; }
	virtual void SetAssociatedControl(Panel *control);
	virtual int AddImage(IImage *image, int preOffset);
	virtual void SetImageAt(int index, IImage *image, int preOffset);
	virtual void SetImageOffset(int index, int preOffset);
	virtual IImage *ImageAt(int index);
	virtual int ImageCount() { return m_Images.Count(); }
	virtual void ClearImages();
	virtual void ResetImages();
	virtual void SetImageBounds(int index, int x, int maxWidth);
	virtual TextImage *TextImageOf() { return m_pTextImage; }
	virtual void SetTextImageIndex(int index);
	virtual void SizeToContent();
	virtual wchar ComputeHotkeyWide(const wchar *text);
	virtual wchar ComputeHotkey(const char *text);
	virtual void ComputeAlignment(int &x0, int &y0, int &x1, int &y1);
	virtual void HandleSetText(KeyValues *message);
	virtual void PaintDashedLine(int x0, int y0, int x1, int y1, int dash, int gap);
	virtual void HandleHotkey();
	virtual void EnsureImageSlots(int index);
	virtual void HandleDialogVariables(KeyValues *variables);

	// Panel overrides.
	void HandleSizeChanged(int newWide, int newTall) override;
	bool AnswerInfoRequest(KeyValues *request) override;
	void SetForegroundColor(Color color) override;
	Color ForegroundColor() override { return Panel::ForegroundColor(); }
	Panel *FindHotkeyTarget(wchar character) override;
	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override;
	void HandleMousePressed(MouseCode code) override;
	void PaintContents() override;
	void DoLayout() override;
	void HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel) override;
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;

	void SetWrapEnabled(bool state);
	wchar HotkeyChar() const { return m_Hotkey; }
	int AlignmentOf() const { return m_Alignment; }
	int ColorState() const { return m_ColorState; }
	Panel *AssociatedControl() { return m_AssociatedControl.Resolve(); }

private:
	void Construct();
	void FocusAssociatedControl();
	void UseSchemeFont(const char *name);

	int m_Alignment;
	TextImage *m_pTextImage;
	CUtlVector<ImageEntry> m_Images;
	int m_TextInsetX, m_TextInsetY;
	Color m_DisabledColor1, m_DisabledColor2;
	Color m_SelectedTextColor;
	int m_TextImageIndex;
	int m_ColorState;
	PanelHandle m_AssociatedControl;
	char *m_pAssociateName;
	char *m_pFontName;
	wchar m_Hotkey;
	bool m_bWrap;
};
} // namespace vgui
