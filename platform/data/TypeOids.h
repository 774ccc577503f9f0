#pragma once

namespace korbe::data {

// Type OIDs of pg_type (stable across releases).
enum TypeOid : unsigned {
    BOOLOID = 16,
    BYTEAOID = 17,
    INT8OID = 20,
    INT2OID = 21,
    INT4OID = 23,
    OIDOID = 26,
    FLOAT4OID = 700,
    FLOAT8OID = 701,
    DATEOID = 1082,
    TIMESTAMPOID = 1114,
    TIMESTAMPTZOID = 1184,
    NUMERICOID = 1700,
    BPCHAROID = 1042,
    VARCHAROID = 1043,
};

} // namespace korbe::data
