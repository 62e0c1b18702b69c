#include "panels/imagepanel.h"

#include <cstdio>

#include "panels/controls.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
ImagePanel::ImagePanel(Panel *parent, const char *name) : Panel(parent, name)
{
	static bool s_Registered = ChainPanelMessageMap("ImagePanel", "Panel", &ImagePanel::StaticClassName) &&
							   DeclarePanelAnimClass("ImagePanel", "Panel", &ImagePanel::StaticClassName);
	(void)s_Registered;
	m_pImage = nullptr;
	m_pImageName = nullptr;
	m_pFillColorName = nullptr;
	m_bScaleImage = false;
	m_FillColor = Color(0, 0, 0, 0);
	SetImage(nullptr);
}

ImagePanel::~ImagePanel()
{
	delete[] m_pImageName;
	delete[] m_pFillColorName;
}

PanelMessageMap *ImagePanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("ImagePanel");
	return s_pMap;
}

PanelAnimVarMap *ImagePanel::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("ImagePanel");
	return s_pMap;
}

void ImagePanel::SetImageByName(const char *name)
{
	char *copy = name ? V_DuplicateN(name, -1) : nullptr;
	delete[] m_pImageName;
	m_pImageName = copy;
	RequestLayout(false, true);
}

void ImagePanel::SetImage(IImage *image)
{
	m_pImage = image;
	if (image)
	{
		if (m_bScaleImage)
			image->SetImageSize(Width(), Height());
		else
		{
			int wide, tall;
			image->CurrentSize(wide, tall);
			Resize(wide, tall);
		}
	}
	Repaint();
}

void ImagePanel::HandleSizeChanged(int newWide, int newTall)
{
	if (m_bScaleImage && m_pImage)
		m_pImage->SetImageSize(newWide, newTall);
	Panel::HandleSizeChanged(newWide, newTall);
}

void ImagePanel::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	if (m_pImageName && *m_pImageName)
		SetImage(SchemeService()->GetImage(m_pImageName, m_bScaleImage));
}

void ImagePanel::ApplyControlSettings(KeyValues *record)
{
	if (!record)
		return;
	delete[] m_pImageName;
	m_pImageName = nullptr;
	delete[] m_pFillColorName;
	m_pFillColorName = nullptr;
	m_bScaleImage = record->ReadInt("scaleImage", 0) != 0;
	const char *image = record->ReadString("image", "");
	if (*image)
		SetImageByName(image);
	const char *fill = record->ReadString("fillcolor", "");
	if (*fill)
	{
		m_pFillColorName = V_DuplicateN(fill, -1);
		int r = 0, g = 0, b = 0, a = 255;
		if (sscanf(fill, "%d %d %d %d", &r, &g, &b, &a) >= 3)
			m_FillColor = Color(r, g, b, a);
		else
		{
			IScheme *scheme = SchemeService()->GetIScheme(SchemeHandle());
			m_FillColor = scheme ? scheme->GetColor(fill, Color(0, 0, 0, 0)) : Color(0, 0, 0, 0);
		}
	}
	const char *border = record->ReadString("border", "");
	if (*border)
	{
		IScheme *scheme = SchemeService()->GetIScheme(SchemeHandle());
		SetBorderObject(scheme ? scheme->GetBorder(border) : nullptr);
	}
	Panel::ApplyControlSettings(record);
}

void ImagePanel::WriteControlSettings(KeyValues *record)
{
	Panel::WriteControlSettings(record);
	if (!record)
		return;
	if (m_pImageName)
		record->WriteString("image", m_pImageName);
	if (m_pFillColorName)
		record->WriteString("fillcolor", m_pFillColorName);
	if (IBorder *border = BorderObject())
		record->WriteString("border", border->GetName());
	record->WriteInt("scaleImage", m_bScaleImage ? 1 : 0);
}

void ImagePanel::PaintBackdrop()
{
	ISurface *surface = SurfaceService();
	if (m_FillColor.a() > 0)
	{
		surface->DrawSetColor(m_FillColor);
		surface->DrawFilledRect(0, 0, Width(), Height());
	}
	if (m_pImage)
	{
		surface->DrawSetColor(255, 255, 255, 255);
		m_pImage->SetPosition(0, 0);
		m_pImage->PaintImage();
	}
}
} // namespace vgui
