// Procedural volume textures: nine animated 32 x 32 x 32 volumes of 16-bit density cells,
// the colour ramps that turn a density into colour, the per-frame animation and the
// analytic waves of the glow spheres.
#pragma once
#include <cstdint>

inline constexpr int ProcSpaceCount = 9;
inline constexpr int ProcSide = 32;
inline constexpr int ProcCells = ProcSide * ProcSide * ProcSide;   // index p * 1024 + r * 32 + c
inline constexpr int ProcSpaceBytes = ProcCells * 2;
inline constexpr int ProcGradientCount = 16;
inline constexpr int RampEntries = 1024;
// 1024 entries of (flag, R, G, B), then 1024 brightness values.
inline constexpr int RampFloats = RampEntries * 4 + RampEntries;
inline constexpr int ProcGradientBytes = RampFloats * 4;

extern uint16_t* ProcSpace[ProcSpaceCount];
// Set to 1 by a kernel that sampled the volume; cleared by ProceduralSpacesCalc.
extern int ProcSpaceUsed[ProcSpaceCount];
extern float* ProcGradient[ProcGradientCount];
extern float RampFactorR[ProcGradientCount], RampFactorG[ProcGradientCount], RampFactorB[ProcGradientCount];
extern uint8_t RampMode[ProcGradientCount];
extern float ProcSineTable[2048];
extern int ProcSineTableBuilt;
extern const float WaveScale[16];

struct ProcParticle {
    float x, y, z, vx, vy, vz;
    int life;
};
extern ProcParticle ProcFountain[32];
extern ProcParticle ProcSparks[64];

// keys: 17 colours as 51 floats r0, g0, b0 ... r16, g16, b16.
void SetupColorRamp(int slot, float* ramp, const float keys[51], float factorR, float factorG, float factorB,
                    uint8_t mode);
// Animates every volume a kernel sampled since the last call, or with all set every
// volume whose generator runs in.
void ProceduralSpacesCalc(int all, float time);
float ProceduralWave(int k, float x, float y, float z);
float ProceduralWaveDiff(int k, float x1, float y1, float z1, float x2, float y2, float z2);

// Painters of one volume.
void ProcNoiseRow(uint16_t* v, int mask, int add);
void ProcFireDisc(uint16_t* v);
void ProcSinePaint(uint16_t* v, float time);
void ProcAddBlob(uint16_t* v, float radius, float c, float p, float r, int weight);
void ProcAddTube(uint16_t* v, float radius, int weight, const float cols[4], const float planes[4], const float rows[4]);
void ProcAddTaperedTube(uint16_t* v, float radius, int startWeight, int endWeight, const float cols[4],
                        const float planes[4], const float rows[4]);

// The run's volumes and ramps: allocated, ramps 0 to 10 filled from RampKeyTable, the generators
// run in, and the flare spheres with 1024-wide textures bound to theirs (after SetupTextures).
void SetupProcedurals();
void FreeProcedurals();
