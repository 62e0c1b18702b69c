// KeyValues: the binary form.
#include "tier1/keyvalues.h"

#include <cstdint>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/keyvalues_internal.h"
#include "tier1/utlbytebuffer.h"

using namespace KeyValuesInternal;

bool KeyValues::WriteBinary(CUtlByteBuffer &buf)
{
	if (buf.IsText() || !buf.IsValid())
		return false;

	for (KeyValues *dat = this; dat; dat = dat->m_pPeer)
	{
		buf.PutUnsignedChar(static_cast<unsigned char>(dat->m_iDataType));
		buf.PutText(dat->GetKeyNameText());
		switch (dat->m_iDataType)
		{
		case TYPE_NONE:
			if (dat->m_pSub)
				dat->m_pSub->WriteBinary(buf);
			else
				buf.PutUnsignedChar(TYPE_NUMTYPES);
			break;
		case TYPE_STRING:
			buf.PutText(dat->m_sValue ? dat->m_sValue : "");
			break;
		case TYPE_WSTRING:
			break;
		case TYPE_INT:
			buf.PutInt(dat->m_iValue);
			break;
		case TYPE_FLOAT:
			buf.PutFloat(dat->m_flValue);
			break;
		case TYPE_PTR:
			buf.PutUnsignedInt(static_cast<uint32>(reinterpret_cast<uintptr_t>(dat->m_pValue)));
			break;
		case TYPE_COLOR:
			buf.PutBytes(dat->m_Color, 4);
			break;
		case TYPE_UINT64:
		{
			uint64 value = 0;
			if (dat->m_sValue)
				memcpy(&value, dat->m_sValue, sizeof(value));
			buf.WriteBytesSwapped(&value, sizeof(value));
			break;
		}
		default:
			break;
		}
	}
	buf.PutUnsignedChar(TYPE_NUMTYPES);
	return buf.IsValid();
}

bool KeyValues::ReadBinary(CUtlByteBuffer &buf)
{
	if (buf.IsText() || !buf.IsValid())
		return false;
	Clear();
	return ReadBinaryLevel(buf, nullptr, 0);
}

// Reads the keys of one level up to its end byte: the first into this key
// (when parent is null) or as the first child of parent, the others after
// it. A level without keys adds nothing.
bool KeyValues::ReadBinaryLevel(CUtlByteBuffer &buf, KeyValues *parent, int depth)
{
	KeyValues *previous = nullptr;
	for (;;)
	{
		int type = buf.GetUnsignedChar();
		if (!buf.IsValid())
			return false;
		if (type == TYPE_NUMTYPES)
			return true;
		if (type > TYPE_NUMTYPES)
		{
			// Not a value type: the rest of the stream cannot be read.
			DevMsg(1, "KeyValues::ReadBinary: unknown value type %d\n", type);
			return false;
		}
		// Keys of level n lie in the n-th nested block; the limit is the
		// text reader's, so that whatever it loads can be read back here.
		if (depth > MAX_NESTING_DEPTH)
		{
			DevMsg(1, "KeyValues::ReadBinary: blocks nested deeper than %d\n", MAX_NESTING_DEPTH);
			return false;
		}

		KeyValues *dat;
		if (previous)
		{
			// Whatever followed the previous key stays after the new one.
			dat = new KeyValues(nullptr);
			dat->m_pPeer = previous->m_pPeer;
			previous->m_pPeer = dat;
		}
		else if (parent)
		{
			dat = new KeyValues(nullptr);
			parent->AppendChild(dat);
		}
		else
			dat = this;
		previous = dat;

		dat->m_iDataType = static_cast<char>(type);
		buf.ReadString(s_pTokenBuf, sizeof(s_pTokenBuf));
		dat->SetName(s_pTokenBuf);

		switch (type)
		{
		case TYPE_NONE:
			if (!ReadBinaryLevel(buf, dat, depth + 1))
				return false;
			break;
		case TYPE_STRING:
		{
			int length = buf.PeekStringLength();
			if (length <= 0)
			{
				buf.ReadString(s_pTokenBuf, sizeof(s_pTokenBuf));
				return false;
			}
			char *text = AllocValueBlock(static_cast<size_t>(length));
			buf.ReadString(text, length);
			dat->FreeTexts();
			dat->m_sValue = text;
			break;
		}
		case TYPE_WSTRING:
			// The binary form carries no wide text; the key holds an empty one.
			dat->SetWideStringValue(u"");
			break;
		case TYPE_INT:
			dat->m_iValue = buf.ReadInt32();
			break;
		case TYPE_FLOAT:
			dat->m_flValue = buf.GetFloat();
			break;
		case TYPE_PTR:
			dat->m_pValue = reinterpret_cast<void *>(static_cast<uintptr_t>(buf.GetUnsignedInt()));
			break;
		case TYPE_COLOR:
			buf.GetBytes(dat->m_Color, 4);
			break;
		case TYPE_UINT64:
		{
			char *block = AllocValueBlock(sizeof(uint64));
			memset(block, 0, sizeof(uint64));
			buf.GetBytes(block, sizeof(uint64));
			dat->FreeTexts();
			dat->m_sValue = block;
			break;
		}
		default:
			break;
		}
		if (!buf.IsValid())
			return false;
	}
}
