export function App() {
  return (
    <main className="app">
      <h1>Quorvel</h1>
    </main>
  );
}
