// Plug-in SDK stand-in: the basic types, result codes and enumerations shared by plug-in and host.
//
// Four-character ids are 32-bit values with the first character in the most significant byte. An algorithm
// context is an array of field pointers laid out by the host; a field index is a position in that array.
#pragma once

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CParamID = char const*;
using AAX_CBoolean = uint8_t;
using AAX_CSampleRate = float;
using AAX_CPropertyValue = int32_t;
using AAX_CSelector = uint32_t;

// A size or position in the host's view coordinates, vertical first.
struct AAX_Point {
  float vert = 0.f;
  float horz = 0.f;
};

// Result codes. Success is 0; the plug-in relies only on -20004 (a missing object).
enum AAX_EError : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_INVALID_STRING_CONVERSION = -20002,
  AAX_ERROR_INVALID_METER_INDEX = -20003,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_ARGUMENT = -20005,
  AAX_ERROR_INVALID_FIELD_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_UNIMPLEMENTED = -20008,
  AAX_ERROR_DUPLICATE = -20009,
  AAX_ERROR_INVALID_DESCRIPTION = -20010,
  AAX_ERROR_NOT_INITIALIZED = -20011,
};

constexpr AAX_CTypeID AAX_FourCC(char const (&code)[5]) {
  return (AAX_CTypeID(uint8_t(code[0])) << 24) | (AAX_CTypeID(uint8_t(code[1])) << 16) |
         (AAX_CTypeID(uint8_t(code[2])) << 8) | AAX_CTypeID(uint8_t(code[3]));
}

// Stem formats: channel count in the low 16 bits.
enum AAX_EStemFormat : int32_t {
  AAX_eStemFormat_None = 0,
  AAX_eStemFormat_Mono = 1,
  AAX_eStemFormat_Stereo = 0x10002,
};
constexpr int AAX_StemChannelCount(int32_t stem) { return stem & 0xffff; }

enum AAX_EComponentInstanceInitAction : int32_t {
  AAX_eComponentInstanceInitAction_AddingNewInstance = 0,
  AAX_eComponentInstanceInitAction_RemovingInstance = 1,
  AAX_eComponentInstanceInitAction_ResetInstance = 2,
};

// Factory slots of an effect.
enum AAX_EProcPtrID : int32_t {
  AAX_eProcPtrID_Create_EffectParameters = 0,
  AAX_eProcPtrID_Create_EffectGUI = 1,
  AAX_eProcPtrID_Create_EffectDirectData = 5,
};

enum AAX_EPlugInCategory : uint32_t {
  AAX_ePlugInCategory_None = 0,
  AAX_ePlugInCategory_Reverb = 8,
};

enum AAX_EMIDINodeType : int32_t {
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

enum AAX_EDataInPortType : int32_t {
  AAX_eDataInPortType_Unbuffered = 0,  // the port keeps the last posted data
  AAX_eDataInPortType_Buffered = 1,    // likewise here; the host delivers the newest post before each call
};

enum AAX_EUpdateSource : int32_t {
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,
  AAX_eUpdateSource_Chunk = 2,
  AAX_eUpdateSource_Delay = 3,
};

enum AAX_EParameterType : int32_t {
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,
};

// Properties of a component's property map and of a meter's property map.
enum AAX_EProperty : int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_LatencyContribution = 56,  // samples
  AAX_eProperty_Option60 = 60,             // a host option flag (1 = on)
  AAX_eProperty_Meter_Type = 200,          // 0 input, 1 output
  AAX_eProperty_Meter_Orientation = 201,
  AAX_eProperty_Option301 = 301,           // a host option flag (1 = on)
};

// Host notifications a plug-in may receive (`NotificationReceived`).
constexpr AAX_CTypeID AAX_eNotificationEvent_TransportStopped = AAX_FourCC("AXof");
constexpr AAX_CTypeID AAX_eNotificationEvent_TransportLocated = AAX_FourCC("AXox");

// Modifier bits of view-container mouse gestures.
enum AAX_EModifiers : uint32_t {
  AAX_eModifiers_Shift = 1,
  AAX_eModifiers_Control = 2,
  AAX_eModifiers_Option = 4,
  AAX_eModifiers_Command = 8,
  AAX_eModifiers_SecondaryButton = 16,
};
