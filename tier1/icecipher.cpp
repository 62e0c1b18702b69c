/*
 * Runs the ICE cipher as a Feistel network. The constructor sizes a zeroed key schedule and has
 * the shared S-boxes filled once per process; SetKey then turns key bytes into three-word subkeys,
 * and must run before a block call whose result is to depend on the key. Encryption and decryption
 * share one round function and differ in the order they take the subkeys. The tables hold
 * substitution and permutation already combined, so a round is bit mixing and four lookups.
 */
#include "tier1/icecipher.h"

#include <cstring>
#include <mutex>

namespace
{
// The published ICE constants: S-box moduli and XOR values (one row of four
// per box), the 32-entry P-box and the key-rotation schedule.
const int kSMod[4][4] = {{333, 313, 505, 369}, {379, 375, 319, 391}, {361, 445, 451, 397}, {397, 425, 395, 505}};
const int kSXor[4][4] = {{0x83, 0x85, 0x9b, 0xcd}, {0xcc, 0xa7, 0xad, 0x41}, {0x4b, 0x2e, 0xd4, 0x33}, {0xea, 0xcb, 0x2e, 0x04}};
const uint32 kPBox[32] = {
	0x00000001, 0x00000080, 0x00000400, 0x00002000, 0x00080000, 0x00200000, 0x01000000, 0x40000000,
	0x00000008, 0x00000020, 0x00000100, 0x00004000, 0x00010000, 0x00800000, 0x04000000, 0x20000000,
	0x00000004, 0x00000010, 0x00000200, 0x00008000, 0x00020000, 0x00400000, 0x08000000, 0x10000000,
	0x00000002, 0x00000040, 0x00000800, 0x00001000, 0x00040000, 0x00100000, 0x02000000, 0x80000000};
const int kKeyRot[16] = {0, 1, 2, 3, 2, 1, 3, 0, 1, 3, 2, 0, 3, 1, 0, 2};

uint32 g_SBox[4][1024];
std::once_flag g_SBoxOnce;
bool g_bSBoxesBuilt = false;

// Multiplication in GF(2^8) modulo m.
unsigned int GfMult(unsigned int a, unsigned int b, unsigned int m)
{
	unsigned int res = 0;
	while (b)
	{
		if (b & 1)
			res ^= a;
		a <<= 1;
		b >>= 1;
		if (a >= 256)
			a ^= m;
	}
	return res;
}

// b^7 in GF(2^8) modulo m.
unsigned int GfExp7(unsigned int b, unsigned int m)
{
	if (b == 0)
		return 0;
	unsigned int x = GfMult(b, b, m);
	x = GfMult(b, x, m);
	x = GfMult(x, x, m);
	return GfMult(b, x, m);
}

// Moves bit i of x to the place set in kPBox[i]. The loop ends when no set bits remain, so 0 gives
// 0.
uint32 Permute32(uint32 x)
{
	uint32 res = 0;
	for (int i = 0; x; ++i, x >>= 1)
	{
		if (x & 1)
			res |= kPBox[i];
	}
	return res;
}

void BuildSBoxes()
{
	for (int i = 0; i < 1024; ++i)
	{
		// The outer two bits of the ten-bit index choose the row and the middle eight the column:
		// 0x201 gives row 3, column 0.
		int col = (i >> 1) & 0xff;
		int row = (i & 0x1) | ((i & 0x200) >> 8);
		for (int k = 0; k < 4; ++k)
		{
			// Each box fills a different byte before the permutation, so the four tables set
			// separate bits and IceF can join them with OR.
			uint32 x = GfExp7(static_cast<unsigned int>(col ^ kSXor[k][row]), static_cast<unsigned int>(kSMod[k][row])) << (24 - 8 * k);
			g_SBox[k][i] = Permute32(x);
		}
	}
	g_bSBoxesBuilt = true;
}

// The round function.
inline uint32 IceF(uint32 p, const uint32 *sk)
{
	// Spreads 32 bits into four ten-bit groups that overlap by two bits, the topmost wrapping
	// round to bits 0 and 1 of p.
	uint32 tl = ((p >> 16) & 0x3ff) | (((p >> 14) | (p << 18)) & 0xffc00);
	uint32 tr = (p & 0x3ff) | ((p << 2) & 0xffc00);
	// Where a bit of sk[2] is set, tl and tr trade that bit; al and ar hold the result.
	uint32 al = sk[2] & (tl ^ tr);
	uint32 ar = al ^ tr;
	al ^= tl;
	al ^= sk[0];
	ar ^= sk[1];
	return g_SBox[0][al >> 10] | g_SBox[1][al & 0x3ff] | g_SBox[2][ar >> 10] | g_SBox[3][ar & 0x3ff];
}

inline uint32 ReadBE32(const uint8 *p)
{
	return (static_cast<uint32>(p[0]) << 24) | (static_cast<uint32>(p[1]) << 16) | (static_cast<uint32>(p[2]) << 8) | p[3];
}

inline void WriteBE32(uint8 *p, uint32 v)
{
	p[0] = static_cast<uint8>(v >> 24);
	p[1] = static_cast<uint8>(v >> 16);
	p[2] = static_cast<uint8>(v >> 8);
	p[3] = static_cast<uint8>(v);
}
} // namespace

IceBlockCipher::IceBlockCipher(int level)
{
	// Two key objects made at once from two threads must not both build the
	// shared tables.
	std::call_once(g_SBoxOnce, BuildSBoxes);
	if (level < 1)
	{
		m_nSize = 1;
		m_nRounds = 8;
	}
	else
	{
		m_nSize = level;
		m_nRounds = level * 16;
	}
	m_pKeySchedule = new Subkey[m_nRounds];
	memset(m_pKeySchedule, 0, sizeof(Subkey) * static_cast<size_t>(m_nRounds));
}

IceBlockCipher::~IceBlockCipher()
{
	// Wipe the key material before the memory goes back.
	volatile uint32 *words = reinterpret_cast<volatile uint32 *>(m_pKeySchedule);
	for (int i = 0; i < m_nRounds * 3; ++i)
		words[i] = 0;
	delete[] m_pKeySchedule;
	m_pKeySchedule = nullptr;
	m_nSize = 0;
	m_nRounds = 0;
}

bool IceBlockCipher::SBoxesBuilt()
{
	return g_bSBoxesBuilt;
}

void IceBlockCipher::BuildSchedule(uint16 *kb, int n, const int *keyrot)
{
	for (int i = 0; i < 8; ++i)
	{
		int kr = keyrot[i];
		Subkey &sk = m_pKeySchedule[n + i];
		sk.val[0] = sk.val[1] = sk.val[2] = 0;
		for (int j = 0; j < 15; ++j)
		{
			uint32 &word = sk.val[j % 3];
			for (int k = 0; k < 4; ++k)
			{
				// The bit taken goes back in at the top inverted. Sixty bits are drawn per subkey,
				// 20 for each word, matching the 20-bit halves in IceF.
				uint16 &reg = kb[(kr + k) & 3];
				int bit = reg & 1;
				word = (word << 1) | static_cast<uint32>(bit);
				reg = static_cast<uint16>((reg >> 1) | ((bit ^ 1) << 15));
			}
		}
	}
}

void IceBlockCipher::SetKey(const uint8 *key)
{
	uint16 kb[4];
	if (m_nRounds == 8)
	{
		for (int i = 0; i < 4; ++i)
			kb[3 - i] = static_cast<uint16>((key[i * 2] << 8) | key[i * 2 + 1]);
		BuildSchedule(kb, 0, kKeyRot);
		return;
	}
	for (int i = 0; i < m_nSize; ++i)
	{
		for (int j = 0; j < 4; ++j)
			kb[3 - j] = static_cast<uint16>((key[i * 8 + j * 2] << 8) | key[i * 8 + j * 2 + 1]);
		// Each 8-byte piece of key fills eight subkeys from the front and eight from the back,
		// with kb carrying on between the two calls. At level 2, piece 0 fills 0-7 and 24-31,
		// piece 1 fills 8-15 and 16-23.
		BuildSchedule(kb, i * 8, kKeyRot);
		BuildSchedule(kb, m_nRounds - 8 - i * 8, &kKeyRot[8]);
	}
}

void IceBlockCipher::EncryptBlock(const uint8 *in, uint8 *out) const
{
	uint32 l = ReadBE32(in);
	uint32 r = ReadBE32(in + 4);
	for (int i = 0; i < m_nRounds; i += 2)
	{
		l ^= IceF(r, m_pKeySchedule[i].val);
		r ^= IceF(l, m_pKeySchedule[i + 1].val);
	}
	// The halves go out swapped, which lets DecryptBlock undo this with the same loop run
	// backwards. Both words were read before this write, so in and out may be the same block.
	WriteBE32(out, r);
	WriteBE32(out + 4, l);
}

void IceBlockCipher::DecryptBlock(const uint8 *in, uint8 *out) const
{
	uint32 l = ReadBE32(in);
	uint32 r = ReadBE32(in + 4);
	for (int i = m_nRounds - 1; i > 0; i -= 2)
	{
		l ^= IceF(r, m_pKeySchedule[i].val);
		r ^= IceF(l, m_pKeySchedule[i - 1].val);
	}
	WriteBE32(out, r);
	WriteBE32(out + 4, l);
}
