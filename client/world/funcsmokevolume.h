// C_FuncSmokeVolume ("CFuncSmokeVolume", table "DT_FuncSmokeVolume"): a
// brush volume filled with slowly churning smoke.
//
// On its first update the client lays a lattice of cells over the entity's
// collision box, one cell per spacing (each size rounded to the nearest
// whole number of spacings), and gives every cell outside solid space a
// camera-facing, spinning sprite at its centre. Each cell is lit once from
// the world light and faded by its nearest walls (six 100-unit traces). The
// sprites then keep trading places with random idle neighbours over a
// cosine-eased move; the current density ramps towards the received
// m_Density at m_DensityRampSpeed a second, and at exactly 0 nothing is
// spun, moved or drawn.
//
// Received values that give no lattice (a spacing of 0, below or not a
// number, a box that is not finite) build none: the volume draws nothing.
// Lattice sizes are held before converting, and a lattice is at most
// kMaxCells cells; sprites the particle binding refuses leave their cells
// empty. Swap durations that are not finite skip the swaps of the frame.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"

// One smoke sprite: the binding's header (its m_Pos is the position), then
// the spin and the blends of its cell.
struct SmokeVolumeParticle : ParticleHeader
{
	float m_flSpinRate;        // -1..1, times m_RotationSpeed
	float m_flAngle;           // radians
	float m_flAlpha;           // the cell's wall fade, blended during a swap
	unsigned char m_ColourBlend;  // 0..255 between colour 1 and colour 2
	unsigned char m_Light[3];  // world light as bytes
};

// One lattice cell.
struct SmokeVolumeCell
{
	SmokeVolumeParticle *m_pSprite; // the sprite that belongs to it, or none
	int m_iPartner;                 // the cell it swaps with; -1 idle
	float m_flElapsed;              // seconds into the swap
	float m_flDuration;             // seconds the swap lasts
	float m_flFade;                 // wall fade 0..1
	unsigned char m_Light[3];       // red, green, blue
};

class C_FuncSmokeVolume : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	// The largest lattice built (the particle manager holds fewer sprites).
	static constexpr int kMaxCells = 65536;
	// How far the wall tests reach.
	static constexpr float kWallTestDistance = 100.0f;

	C_FuncSmokeVolume();
	// Detaches from the manager, then frees the lattice.
	~C_FuncSmokeVolume() override;

	const char *GetDeclaredClassName() override { return "C_FuncSmokeVolume"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_FuncSmokeVolume"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The derived fields on every update; the lattice and the start on the
	// creating one.
	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;

	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	void OnDetached() override;

	// Lattice size along one axis: size / spacing rounded to the nearest
	// whole number, 0 when either is not usable, at most the cell limit.
	static int LatticeCells(float size, float spacing);
	int CellIndex(int x, int y, int z) const { return x + (y + z * m_ny) * m_nx; }
	// The centre of a cell in world space.
	Vector CellPosition(int index) const;
	// The particle's alpha, colour and distance fade as drawn (alpha
	// before the distance factor); false when the density hides it.
	void SpriteColour(const SmokeVolumeParticle &sprite, Vector &colour, float &alpha) const;
	// The draw's fade by view depth: none nearer than 10, full past 30.
	static float DistanceFade(float depth);
	const SmokeVolumeCell *GetCells() const { return m_pCells; }
	int CellCount() const { return m_nx * m_ny * m_nz; }

	// Received.
	unsigned char m_Color1[4] = {255, 255, 255, 255}; // red, green, blue, alpha
	unsigned char m_Color2[4] = {255, 255, 255, 255};
	char m_MaterialName[255] = {};
	float m_ParticleDrawWidth = 0.0f;
	float m_ParticleSpacingDistance = 0.0f;
	float m_DensityRampSpeed = 0.0f;
	float m_RotationSpeed = 0.0f;     // degrees a second at full spin
	float m_MovementSpeed = 0.0f;
	float m_Density = 0.0f;
	int m_spawnflags = 0;             // bit 0: the light adds to the colour

	// Derived and own state.
	Vector m_vColor1{1, 1, 1};
	Vector m_vColor2{1, 1, 1};
	float m_ParticleRadius = 0.0f;
	float m_SpacingRadius = 0.0f;     // half the spacing
	float m_CurrentDensity = 0.0f;
	int m_nx = 0, m_ny = 0, m_nz = 0;
	SmokeVolumeCell *m_pCells = nullptr;
	ParticleMaterialHandle m_MaterialHandle = nullptr;
	Vector m_vLastOrigin{0, 0, 0};
	QAngle m_vLastAngles{0, 0, 0};
	bool m_bBoundsDirty = true;
	CParticleMgr *m_pParticleMgr = nullptr;

private:
	void BuildLattice();
	void FillLattice();
	// The cell takes a random idle neighbour as its partner, or stays idle.
	void FindPartner(int index, float minDuration, float maxDuration);
	void StepSwap(int index, float frameTime);
};
