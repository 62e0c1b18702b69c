// CHudDamageIndicator ("HudDamageIndicator"): flashes the screen edges when
// the local player takes damage. A "Damage" user message (armour, damage,
// damage bits, source position) picks a HUD animation sequence by damage
// kind, direction and size ("HudTakeDamageLeft", "HudTakeDamageHigh" …) and
// starts it on the viewport's animation controller; the sequences animate
// the element's five colours, and the element draws only what they say: a
// full-screen tint and a red wedge along each side (a half-screen wash for
// heavy damage).
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/vector.h"

class CBitReader;
class IMaterial;

class CHudDamageIndicator : public CHudElement, public vgui::Panel
{
public:
	explicit CHudDamageIndicator(const char *elementName);
	~CHudDamageIndicator() override;

	const char *ElementClassName() override { return "CHudDamageIndicator"; }
	static const char *StaticClassName() { return "CHudDamageIndicator"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// Hooks "Damage".
	void InitElement() override;
	// Every colour's alpha to 0.
	void ResetElement() override;
	// The base answer, and some colour shows.
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	static void HandleDamageMessage(CBitReader &message);
	// Reads one message and starts its sequence (none for damage that cost
	// nothing or came from nowhere); answers the sequence started, or null.
	const char *HandleDamage(CBitReader &message);
	// The sequence for a damage kind, angle (degrees) and class (1 low, 2
	// high); null when no row matches.
	static const char *SequenceFor(int damageBits, float angle, int damageClass);
	// The angle of a normalised direction around the view: 0 or 360 ahead,
	// 90 from the left, 180 behind, 270 from the right.
	static float DamageAngle(const Vector &delta, const QAngle &viewAngles);

	float m_flDmgX = 0.0f;
	float m_flDmgY = 0.0f;
	float m_flDmgWide = 0.0f;
	float m_flDmgTall1 = 0.0f;
	float m_flDmgTall2 = 0.0f;
	Color m_DmgColorLeft = Color(0, 0, 0, 0);
	Color m_DmgColorRight = Color(0, 0, 0, 0);
	Color m_DmgHighColorLeft = Color(0, 0, 0, 0);
	Color m_DmgHighColorRight = Color(0, 0, 0, 0);
	Color m_DmgFullscreenColor = Color(0, 0, 0, 0);

private:
	// One quad of four corners with their colours and texture coordinates.
	void DrawQuad(const int (*corners)[2], const Color &colour, const int *alphaFactor, const float (*uv)[2]);
	void DrawWedge(int side, int w, int h);

	IMaterial *m_pWhiteAdditive = nullptr;
};
