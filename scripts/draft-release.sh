#!/usr/bin/env bash
# draft-release.sh DIST: drafts the forge's release of the tag the release
# workflow runs for (GITHUB_REF_NAME, in GITHUB_REPOSITORY), titled
# "bondscope VERSION", with DIST/release-notes.md as its text and every file
# of DIST attached (as scripts/release.sh wrote them).  A draft: a
# maintainer reads it and publishes it by hand.  Needs gh (Debian: gh,
# install-deps.sh publish) and GH_TOKEN, the workflow's own token.
set -euo pipefail
(($# == 1)) || {
  echo "usage: $0 DIST" >&2
  exit 2
}
dist=$1
: "${GITHUB_REF_NAME:?the tag to release (set by the release workflow)}"
: "${GITHUB_REPOSITORY:?the repository (set by the release workflow)}"
[ -f "$dist/SHA256SUMS" ] && [ -f "$dist/release-notes.md" ] || {
  echo "draft-release: $dist holds no release (scripts/release.sh)" >&2
  exit 1
}
# Every file SHA256SUMS lists must be there and whole.
(cd "$dist" && sha256sum --quiet -c SHA256SUMS)
gh release create "$GITHUB_REF_NAME" --repo "$GITHUB_REPOSITORY" --draft \
  --verify-tag --title "bondscope ${GITHUB_REF_NAME#v}" \
  --notes-file "$dist/release-notes.md" "$dist"/*
