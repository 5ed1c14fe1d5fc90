#!/usr/bin/env bash
# Writes the seed corpus of the SofaReader fuzz target: a few tiny SOFA files, valid and
# broken, in the classic netCDF format (small, so the fuzzer mutates them quickly) and in
# netCDF-4/HDF5 (the format of real SOFA files). Needs ncgen (Debian package netcdf-bin).
#   tools/sofa-fixtures/make-corpus.sh [output folder]   (default tests/fuzz/corpus/SofaReader)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
out="${1:-tests/fuzz/corpus/SofaReader}"
mkdir -p "$out"

# seed <name> <ncgen kind: classic or nc4> <CDL text on stdin>
seed() {
    local cdl
    cdl="$(mktemp)"
    cat > "$cdl"
    ncgen -k "$2" -o "$out/$1" "$cdl"
    rm -f "$cdl"
}

# Four measurements (the B-format filters themselves), delays per measurement.
seed direct-delays-per-measurement.sofa classic <<'CDL'
netcdf direct {
dimensions:
    I = 1 ; C = 3 ; R = 2 ; M = 4 ; N = 8 ;
variables:
    double Data.SamplingRate(I) ;
    double Data.IR(M, R, N) ;
    double SourcePosition(M, C) ;
    int Data.Delay(M, R) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "SimpleFreeFieldHRIR" ;
data:
    Data.SamplingRate = 48000 ;
    Data.IR = 1, 0.5, 0, 0, 0, 0, 0, 0,  0.9, 0.4, 0, 0, 0, 0, 0, 0,
              0, 1, 0.5, 0, 0, 0, 0, 0,  0, -1, 0.5, 0, 0, 0, 0, 0,
              0, 0, 1, 0.5, 0, 0, 0, 0,  0, 0, 0.5, 1, 0, 0, 0, 0,
              0, 0, 0, 1, 0.5, 0, 0, 0,  0.1, 0.2, 0.3, 0.4, 0, 0, 0, 0 ;
    SourcePosition = 270, 0, 1, 0, 0, 1, 180, 0, 1, 90, 0, 1 ;
    Data.Delay = 0, 3, 1, 0, 51199, -4, 2, 60000 ;
}
CDL

# Six directions for the decode, one delay pair, a peak above 1, a negative azimuth.
seed decode-delay-pair.sofa classic <<'CDL'
netcdf decode {
dimensions:
    I = 1 ; C = 3 ; R = 2 ; M = 6 ; N = 4 ;
variables:
    double Data.SamplingRate(I) ;
    float Data.IR(M, R, N) ;
    double SourcePosition(M, C) ;
    double Data.Delay(I, R) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "SimpleFreeFieldHRIR" ;
data:
    Data.SamplingRate = 44100 ;
    Data.IR = 2.5, 1, 0, 0,  1, 0.5, 0, 0,  0, 1, 0, 0,  0, 0.5, 0, 0,
              0, 0, 1, 0,  0, 0, 0.5, 0,  0, 0, 0, 1,  0, 0, 0, 0.5,
              1, 1, 1, 1,  0.5, 0.5, 0.5, 0.5,  -1, 0, 1, 0,  0, -1, 0, 1 ;
    SourcePosition = 0, 0, 1.2, 90, 0, 1.2, 180, 0, 1.2, -90, 0, 1.2, 0, 90, 1.2, 45, -40, 1.2 ;
    Data.Delay = 2, 5 ;
}
CDL

# netCDF-4/HDF5 like a real file, without delays.
seed hdf5-no-delay.sofa nc4 <<'CDL'
netcdf hdf5 {
dimensions:
    I = 1 ; C = 3 ; R = 2 ; M = 3 ; N = 4 ;
variables:
    double Data.SamplingRate(I) ;
    double Data.IR(M, R, N) ;
    double SourcePosition(M, C) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "SimpleFreeFieldHRIR" ;
data:
    Data.SamplingRate = 96000 ;
    Data.IR = 0.5, 0.25, 0, 0, 0.4, 0.2, 0, 0, 0, 0.5, 0.25, 0, 0, 0.4, 0.2, 0,
              0, 0, 0.5, 0.25, 0, 0, 0.4, 0.2 ;
    SourcePosition = 0, 0, 1, 90, 0, 1, 180, 0, 1 ;
}
CDL

# Broken: another convention.
seed broken-general-fir.sofa classic <<'CDL'
netcdf generalfir {
dimensions:
    I = 1 ; C = 3 ; R = 2 ; M = 1 ; N = 2 ;
variables:
    double Data.SamplingRate(I) ;
    double Data.IR(M, R, N) ;
    double SourcePosition(M, C) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "GeneralFIR" ;
data:
    Data.SamplingRate = 48000 ;
    Data.IR = 1, 0, 1, 0 ;
    SourcePosition = 0, 0, 1 ;
}
CDL

# Broken: "Data.IR" longer than N.
seed broken-shape.sofa classic <<'CDL'
netcdf shape {
dimensions:
    I = 1 ; C = 3 ; R = 2 ; M = 1 ; N = 2 ; K = 3 ;
variables:
    double Data.SamplingRate(I) ;
    double Data.IR(M, R, K) ;
    double SourcePosition(M, C) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "SimpleFreeFieldHRIR" ;
data:
    Data.SamplingRate = 48000 ;
    Data.IR = 1, 0, 0, 1, 0, 0 ;
    SourcePosition = 0, 0, 1 ;
}
CDL

# Broken: a NaN sample.
seed broken-nan.sofa classic <<'CDL'
netcdf nan {
dimensions:
    I = 1 ; C = 3 ; R = 2 ; M = 1 ; N = 2 ;
variables:
    double Data.SamplingRate(I) ;
    double Data.IR(M, R, N) ;
    double SourcePosition(M, C) ;
    double Data.Delay(M, R) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "SimpleFreeFieldHRIR" ;
data:
    Data.SamplingRate = 48000 ;
    Data.IR = 1, NaN, 0, 1 ;
    SourcePosition = 0, 0, 1 ;
    Data.Delay = 0, 0 ;
}
CDL

# Broken: three receivers.
seed broken-three-receivers.sofa nc4 <<'CDL'
netcdf receivers {
dimensions:
    I = 1 ; C = 3 ; R = 3 ; M = 1 ; N = 2 ;
variables:
    double Data.SamplingRate(I) ;
    double Data.IR(M, R, N) ;
    double SourcePosition(M, C) ;
    :Conventions = "SOFA" ;
    :SOFAConventions = "SimpleFreeFieldHRIR" ;
data:
    Data.SamplingRate = 48000 ;
    Data.IR = 1, 0, 0, 1, 1, 1 ;
    SourcePosition = 0, 0, 1 ;
}
CDL

ls -l "$out"
