// vgui::TextImage: one text drawn as an image. It keeps the text as wide
// characters (8-bit texts and "#token"s converted through the localisation
// service), measures it in its font, wraps it at word boundaries when asked,
// ends a single line that does not fit its draw width with "...", hides
// the '&' hotkey markers ("&&" draws one) and draws character by character.
//
// Texts are at most 32,766 characters (the counts are 16-bit); longer ones
// are cut.
#pragma once

#include "panels/image.h"
#include "tier1/utlvector.h"

namespace vgui
{
class TextImage : public Image
{
public:
	explicit TextImage(const char *text);
	explicit TextImage(const wchar *text);
	~TextImage() override;
	TextImage(const TextImage &) = delete;
	TextImage &operator=(const TextImage &) = delete;

	void PaintImage() override;
	void ContentSize(int &wide, int &tall) override { MeasureText(wide, tall); }
	void SetImageSize(int wide, int tall) override;
	virtual void AssignWideText(const wchar *text);
	virtual void AssignText(const char *text);
	// Cut to size / 2 - 1 characters and terminated.
	virtual void CopyWideText(wchar *buffer, int bufferBytes);
	virtual void CopyText(char *buffer, int bufferBytes);
	// "#" and the token's name when the text came from a token.
	virtual void CopyUnlocalizedText(char *buffer, int bufferBytes);
	virtual int UnlocalizedTextIndex() { return m_TokenIndex; }
	virtual void SetFontHandle(FontId font);
	virtual FontId FontHandle() { return m_Font; }
	virtual void MeasureText(int &wide, int &tall);

	void SetDrawWidth(int width);
	void DrawWidth(int &width) { width = m_DrawWidth; }
	void SizeToContent();
	void SetWrapEnabled(bool state) { m_bWrap = state; }
	void RecalculateLineBreaks();
	void RecalculateEllipsis();
	int TextLength() const { return m_Length; }
	const wchar *Text() const { return m_pText; }

	static constexpr int MAX_TEXT_LENGTH = 32766;

private:
	int CharWidth(wchar c);

	wchar *m_pText = nullptr;
	short m_Capacity = 0;
	short m_Length = 0;
	FontId m_Font = 0;
	int m_DrawWidth = 0;
	int m_TokenIndex = -1;
	bool m_bEllipsisPending = false;
	const wchar *m_pEllipsisStart = nullptr;
	bool m_bWrap = false;
	CUtlVector<const wchar *> m_LineBreaks;
};
} // namespace vgui
