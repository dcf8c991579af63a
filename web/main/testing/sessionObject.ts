// A signed-in session in the client's storage format. Free of the client itself, so that the
// tests that drive a real browser can build one too.
export function storedSession(
  token = 'test-access-token',
  email = 'mali@example.com',
  userId = '00000000-0000-4000-8000-000000000001',
) {
  const now = Math.floor(Date.now() / 1000);
  return {
    access_token: token,
    refresh_token: 'test-refresh-token',
    token_type: 'bearer',
    expires_in: 3600,
    expires_at: now + 3600,
    user: {
      id: userId,
      aud: 'authenticated',
      role: 'authenticated',
      email,
      email_confirmed_at: new Date().toISOString(),
      app_metadata: {},
      user_metadata: {},
      created_at: new Date().toISOString(),
    },
  };
}
