#pragma once
// 4 x 4 float matrices for the render passes and entities. Sixteen floats row
// by row, m[row][column], translation in the last row; points are row vectors
// (p' = p * M). The same floats go to GL uniforms untransposed. Every operation
// that adds a transform T to a matrix M stores T * M, so T acts on points first.

struct esMatrix {
    float m[4][4];
};

void matrixLoadIdentity(esMatrix& matrix);
void matrixCopy(const esMatrix& source, esMatrix& destination);
// result = a * b, through a temporary so result may be a or b.
void matrixMultiply(esMatrix& result, const esMatrix& a, const esMatrix& b);
// Rows 0, 1 and 2 (all four entries each) times sx, sy and sz.
void matrixScale(esMatrix& matrix, float sx, float sy, float sz);
// Row 3 += tx * row 0 + ty * row 1 + tz * row 2.
void matrixTranslate(esMatrix& matrix, float tx, float ty, float tz);
// Angle in degrees about the axis; a zero axis leaves the matrix unchanged.
void matrixRotate(esMatrix& matrix, float angle, float x, float y, float z);
// Left unchanged when a width, height or depth is not positive, or near or far is not positive.
void matrixFrustum(esMatrix& matrix, float left, float right, float bottom, float top, float nearZ, float farZ);
// Vertical field of view in degrees.
void matrixPerspective(esMatrix& matrix, float fovy, float aspect, float nearZ, float farZ);
// Left unchanged when a width, height or depth is 0.
void matrixOrtho(esMatrix& matrix, float left, float right, float bottom, float top, float nearZ, float farZ);

// Fixed-function camera: multiplies a look-at matrix onto the current GL matrix
// stack and translates it by -eye. Needs a compatibility context.
void lookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX, float upY,
            float upZ);

// The point (x, y, z, 1) through the matrix, divided by w (w itself in outW when given).
void matrixTransformPoint(const esMatrix& matrix, float x, float y, float z, float out[3], float* outW = nullptr);
