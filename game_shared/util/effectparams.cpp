/*
 * Gives an effect record defined starting values, so functions such as UTIL_MakeTracer can set
 * just the fields they need and add flag bits.
 */
#include "game_shared/util/effectparams.h"

CEffectParams::CEffectParams()
	: m_vOrigin(0.0f, 0.0f, 0.0f), m_vStart(0.0f, 0.0f, 0.0f), m_vNormal(0.0f, 0.0f, 0.0f),
	  m_vAngles(0.0f, 0.0f, 0.0f), m_fFlags(0),
#ifdef CLIENT_DLL
	  m_hEntity(-1),
#else
	  m_nEntIndex(0),
#endif
	  m_flScale(1.0f), m_flMagnitude(0.0f), m_flRadius(0.0f), m_nAttachmentIndex(0), m_nSurfaceProp(0),
	  m_nMaterial(0), m_nDamageType(0), m_nHitBox(0), m_nColor(0), m_iEffectName(0)
{
}
