// The fields both libraries' sprite entities hold after the attachment, in
// this order (the server's CSprite, server/mapents/sprite.h, and the
// client's C_Sprite, client/effects/sprite.h): the frame animation, the
// brightness and scale with their fade times, the glow's visibility proxy
// size and the HDR colour scale. Each class includes this file in its body
// where these fields stand, so there is no include guard.

	float m_flSpriteFramerate = 0.0f;
	float m_flFrame = 0.0f;
	float m_flDieTime = 0.0f;
	int32 m_nBrightness = 0;          // 0..255
	float m_flBrightnessTime = 0.0f;  // seconds the brightness takes to reach its target
	float m_flSpriteScale = 0.0f;
	float m_flScaleTime = 0.0f;       // seconds the scale takes to reach its target
	bool m_bWorldSpaceScale = false;  // the scale is a world size, not a factor of the frame size
	float m_flGlowProxySize = 2.0f;   // across, in world units
	float m_flHDRColorScale = 1.0f;
	float m_flLastTime = 0.0f;        // game time of the last frame advance
	float m_flMaxFrame = 0.0f;        // the model's last frame
